#include "export_names.h"

#include <stdint.h>

namespace {

// The headers' first page: mapped for every loaded image, whatever its
// headers say.
enum { HeaderPageBytes = 4096 };

// Returns the SizeOfImage of the headers at base, or 0 when they do not
// lie within the first page.
uint32_t ImageBytesOf(const BYTE *base) {
  const IMAGE_DOS_HEADER *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0 ||
      (uint32_t)dos->e_lfanew > HeaderPageBytes - sizeof(IMAGE_NT_HEADERS32))
    return 0;
  const IMAGE_NT_HEADERS32 *nt =
      reinterpret_cast<const IMAGE_NT_HEADERS32 *>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return 0;
  return nt->OptionalHeader.SizeOfImage;
}

}  // namespace

LoadedImage ReadModuleImage(HMODULE module) {
  const BYTE *base = reinterpret_cast<const BYTE *>(module);
  return ReadLoadedImage(base, ImageBytesOf(base));
}
