/*
 * Reads what a PE file on disk says of itself from a bounded copy of its bytes. ReadPeFile fetches
 * the bytes and hands them to ReadPeImage, which checks the MZ and PE headers, takes the machine
 * and the library flag, and leaves the rest to ReadOptionalPart and ReadImports. In a file the
 * sections lie at raw offsets, so the section list must be complete before FileOffset can
 * translate an import's RVA. Trouble in the import table keeps what was already found and is told
 * by ImportsCut or Unread.
 */
#include "pe_image.h"

#include <stdio.h>

#include "text_formats.h"  // Decimal, Hex4

namespace {

enum {
  DosHeaderBytes = 64,
  NewHeaderOffsetAt = 0x3C,   // e_lfanew
  FileHeaderBytes = 20,
  SectionHeaderBytes = 40,
  ImportDescriptorBytes = 20,
  ImportDirectory = 1,
  MagicPe32 = 0x10B,
  MagicPe32Plus = 0x20B,
  FlagLibrary = 0x2000,       // IMAGE_FILE_DLL
};

struct Reader {
  const std::vector<uint8_t> &Bytes;
  bool Has(uint64_t at, uint64_t count) const { return at + count <= Bytes.size(); }
  uint32_t U16(uint64_t at) const { return Bytes[at] | Bytes[at + 1] << 8; }
  uint32_t U32(uint64_t at) const {
    return U16(at) | (uint32_t)U16(at + 2) << 16;
  }
};

struct Section {
  uint32_t Address, Size, RawOffset, RawSize;
};

// Returns the file offset of rva, or 0 when no section holds it.
uint64_t FileOffset(const std::vector<Section> &sections, uint32_t rva) {
  for (const Section &s : sections) {
    // The larger of the memory and raw sizes counts as the section's extent. With Address 0x1000
    // and RawOffset 0x400, rva 0x1234 gives 0x634. The result may lie past the end of the file, so
    // callers still check it.
    uint32_t span = s.Size > s.RawSize ? s.Size : s.RawSize;
    if (rva >= s.Address && rva - s.Address < span) return (uint64_t)rva - s.Address + s.RawOffset;
  }
  return 0;
}

enum NameRead { NameWhole, NameOutOfFile, NameTooLong };

// Reads the zero-terminated name at offset, at most PeMaxNameBytes.
NameRead ReadName(const Reader &r, uint64_t at, std::string &name) {
  name.clear();
  for (uint64_t i = at; i < r.Bytes.size(); ++i) {
    if (r.Bytes[i] == 0) return NameWhole;
    if (name.size() == PeMaxNameBytes) return NameTooLong;
    name += (char)r.Bytes[i];
  }
  return NameOutOfFile;
}

void ReadImports(const Reader &r, const std::vector<Section> &sections, uint32_t rva,
                 PeImage &image) {
  uint64_t at = FileOffset(sections, rva);
  for (;; at += ImportDescriptorBytes) {
    // An offset of 0 means that no section holds the table. Running out of bytes before the
    // closing entry is treated the same way, and the imports read so far are kept.
    if (at == 0 || !r.Has(at, ImportDescriptorBytes)) {
      image.ImportsCut = true;
      return;
    }
    uint32_t nameRva = r.U32(at + 12), thunks = r.U32(at + 16);
    if (nameRva == 0 && thunks == 0 && r.U32(at) == 0) return;  // the closing entry
    // Tested after the closing entry, so a table of exactly PeMaxImports libraries is read whole
    // and only one more sets Unread.
    if (image.Imports.size() == PeMaxImports) {
      image.Unread = "its import table lists more than " + Decimal(PeMaxImports) +
                     " libraries";
      return;
    }
    std::string name;
    uint64_t nameAt = FileOffset(sections, nameRva);
    NameRead read = nameAt == 0 ? NameOutOfFile : ReadName(r, nameAt, name);
    if (read == NameTooLong)
      image.Unread = "the name of its imported library " +
                     Decimal((uint32_t)image.Imports.size() + 1) + " is longer than " +
                     Decimal(PeMaxNameBytes) + " bytes";
    if (read == NameOutOfFile) image.ImportsCut = true;
    // A name that was not read to its zero is never added; the imports before it stay.
    if (read != NameWhole) return;
    image.Imports.push_back(name);
  }
}

// Reads the optional header and the sections behind the file header at
// header; fills the image's kind and imports.
void ReadOptionalPart(const Reader &r, uint64_t header, PeImage &image) {
  uint32_t optionalBytes = r.U16(header + 16);
  uint64_t optional = header + FileHeaderBytes;
  uint32_t sectionCount = r.U16(header + 2);
  if (optionalBytes < 2 || !r.Has(optional, optionalBytes)) return;
  uint32_t magic = r.U16(optional);
  image.Is64Bit = magic == MagicPe32Plus;
  // PE32+ widens the four stack and heap sizes by 4 bytes each, which moves the directory count
  // from 92 to 108.
  uint64_t countAt = optional + (image.Is64Bit ? 108 : 92);
  if (magic != MagicPe32 && magic != MagicPe32Plus) return;
  if (countAt + 4 > optional + optionalBytes) return;
  uint64_t directory = countAt + 4 + ImportDirectory * 8;
  // Too few directories, or an entry outside the optional header, leaves Imports empty without
  // setting ImportsCut or Unread.
  if (r.U32(countAt) <= ImportDirectory || directory + 8 > optional + optionalBytes) return;
  std::vector<Section> sections;
  uint64_t table = optional + optionalBytes;
  for (uint32_t i = 0; i < sectionCount && r.Has(table + 40 * (uint64_t)i, 40); ++i) {
    // Reached only when entry 1025 is really present in the file, since the loop condition has
    // already checked its bytes.
    if (i == PeMaxSections) {
      image.Unread = "its section table lists " + Decimal(sectionCount) +
                     " sections, more than " + Decimal(PeMaxSections);
      return;
    }
    uint64_t s = table + (uint64_t)SectionHeaderBytes * i;
    sections.push_back({r.U32(s + 12), r.U32(s + 8), r.U32(s + 20), r.U32(s + 16)});
  }
  uint32_t importRva = r.U32(directory);
  if (importRva != 0) ReadImports(r, sections, importRva, image);
}

}  // namespace

PeImage ReadPeImage(const std::vector<uint8_t> &bytes) {
  PeImage image;
  Reader r{bytes};
  if (!r.Has(0, DosHeaderBytes) || bytes[0] != 'M' || bytes[1] != 'Z') {
    image.NotImageWhy = "it does not begin with the MZ header of a Windows program or library";
    return image;
  }
  uint64_t header = r.U32(NewHeaderOffsetAt);
  if (!r.Has(header, 4 + FileHeaderBytes) || bytes[header] != 'P' || bytes[header + 1] != 'E' ||
      bytes[header + 2] != 0 || bytes[header + 3] != 0) {
    image.NotImageWhy = "it has an MZ header but no PE header (an MS-DOS program, or cut short)";
    return image;
  }
  // Steps over the 4-byte signature, so that the offsets used from here on count from the file
  // header.
  header += 4;
  image.IsImage = true;
  image.Machine = (uint16_t)r.U16(header);
  image.IsLibrary = (r.U16(header + 18) & FlagLibrary) != 0;
  // Comes last because it may return early: the machine and library flag set above hold even when
  // the optional header cannot be used.
  ReadOptionalPart(r, header, image);
  return image;
}

bool ReadPeFile(const std::string &path, PeImage &image) {
  FILE *file = fopen(path.c_str(), "rb");
  if (file == NULL) return false;
  // In blocks, up to one byte past the bound, which tells a larger file.
  const size_t block = 1 << 16;
  std::vector<uint8_t> bytes;
  size_t got = 0;
  do {
    bytes.resize(got + block);
    // A block that is not filled ends the loop, at the end of the file or on an error. A file of
    // 100000 bytes fills the first 65536, then gets 34464, and 100000 is short of 131072.
    got += fread(&bytes[got], 1, block, file);
  } while (got == bytes.size() && got <= PeMaxFileBytes);
  bytes.resize(got);
  bool failed = ferror(file) != 0;
  fclose(file);
  if (failed) return false;
  bool larger = bytes.size() > PeMaxFileBytes;
  if (larger) bytes.resize(PeMaxFileBytes);
  image = ReadPeImage(bytes);
  // Must follow ReadPeImage, whose result replaces the whole image; the size then takes the place
  // of any Unread the parser set.
  if (larger)
    image.Unread = "it is larger than " + Decimal(PeMaxFileBytes) + " bytes";
  return true;
}

std::string MachineName(uint16_t machine) {
  switch (machine) {
    case MachineI386: return "i386 (32-bit x86)";
    case MachineAmd64: return "AMD64 (64-bit x86)";
    case MachineArm64: return "ARM64 (64-bit ARM)";
    case MachineArm:
    case MachineArmThumb2: return "ARM (32-bit ARM)";
  }
  return "machine 0x" + Hex4(machine);
}

bool IsI386(const PeImage &image) { return image.IsImage && image.Machine == MachineI386; }

bool IsArm(const PeImage &image) {
  // IsImage need not be tested: Machine stays 0 for a file that is no image, and 0 matches none of
  // these.
  return image.Machine == MachineArm64 || image.Machine == MachineArm ||
         image.Machine == MachineArmThumb2;
}
