// What a loaded library's own headers say, read from its image in memory
// (the documented PE layout) with every address checked against the
// image's size first, as the file reader checks each against the file's:
// its sections and which of them hold code, and its export directory (the
// exported names, and the functions exported by ordinal only). A directory
// that points outside the image is named, never followed.
#ifndef ZELCHECK_LOADED_IMAGE_H
#define ZELCHECK_LOADED_IMAGE_H

#include <stdint.h>

#include <string>
#include <vector>

// The most the reader takes of an export directory: the ordinals are 16
// bits wide, and a name longer than a path is no entry point's.
enum {
  LoadedMaxSections = 1024,
  LoadedMaxExports = 65536,
  LoadedMaxNameBytes = 4096,
};

struct LoadedSection {
  std::string Name;   // up to 8 characters, as the section table has it
  uint32_t Address;   // relative to the image's base
  uint32_t Size;      // in memory
  bool Executable;    // IMAGE_SCN_MEM_EXECUTE or IMAGE_SCN_CNT_CODE
};

struct LoadedImage {
  bool Read = false;       // the headers lie within the image and are a PE image's
  uint32_t ImageBytes = 0;
  std::vector<LoadedSection> Sections;
  bool HasExports = false;            // the export directory is not empty
  // What is wrong with the export directory, one phrase ("its address table
  // ... runs past the end of the 0x20000-byte image"); "" when nothing is.
  std::string ExportDamage;
  std::vector<std::string> Names;     // exported names, in the order of the name table
  std::vector<uint32_t> UnnamedOrdinals;  // ordinals of functions exported without a name
};

// Reads the image that begins at base and spans imageBytes bytes (the
// SizeOfImage of its headers, which the caller read within the headers'
// first page). Reads nothing outside [base, base + imageBytes).
LoadedImage ReadLoadedImage(const uint8_t *base, uint32_t imageBytes);

// Returns the section that holds rva, or null (the headers, or a gap).
const LoadedSection *SectionHolding(const LoadedImage &image, uint32_t rva);

// Returns the ordinals as ranges, "1-12" or "1 3 7-9".
std::string OrdinalRanges(const std::vector<uint32_t> &ordinals);

#endif
