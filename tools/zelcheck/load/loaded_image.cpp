/*
 * Parses a PE image that is already mapped in memory, where an RVA is simply an offset from the
 * base and needs no translation through the sections. ReadLoadedImage passes from the MZ header to
 * the PE header and the PE32 optional header, then fills in the sections and, where there is an
 * export directory, the names and the unnamed ordinals. The helpers share one ImageReader, whose
 * U16 and U32 check nothing themselves: a Has that covers the bytes must come first. Damage among
 * the exports leaves Read true and is told in ExportDamage.
 */
#include "loaded_image.h"

#include <stdio.h>

namespace {

enum {
  NewHeaderOffsetAt = 0x3C,  // e_lfanew
  FileHeaderBytes = 20,
  SectionHeaderBytes = 40,
  ExportDirectoryBytes = 40,
  MagicPe32 = 0x10B,
  ExportDirectory = 0,
  SectionCode = 0x20,            // IMAGE_SCN_CNT_CODE
  SectionExecute = 0x20000000,   // IMAGE_SCN_MEM_EXECUTE
};

// Reads within [base, base + size) only; every read is asked first.
struct ImageReader {
  const uint8_t *Base;
  uint32_t Size;
  // The sum is taken in 64 bits so that it cannot wrap: offset 0xFFFFFFFF with count 40 gives
  // 0x100000027, which fails the test, where 32 bits would give 0x27 and pass.
  bool Has(uint64_t at, uint64_t count) const { return at + count <= Size; }
  uint32_t U16(uint64_t at) const { return Base[at] | Base[at + 1] << 8; }
  uint32_t U32(uint64_t at) const { return U16(at) | (uint32_t)U16(at + 2) << 16; }
};

std::string Hex(uint64_t value) {
  char text[24];
  snprintf(text, sizeof text, "0x%llX", (unsigned long long)value);
  return text;
}

// "its name table (40 bytes at RVA 0x1FFF8)": what a phrase of damage names.
std::string Span(const char *what, uint32_t rva, uint64_t bytes) {
  return std::string(what) + " (" + std::to_string(bytes) + " bytes at RVA " + Hex(rva) + ")";
}

std::string PastTheEnd(const ImageReader &r, const char *what, uint32_t rva, uint64_t bytes) {
  return Span(what, rva, bytes) + " runs past the end of the " + Hex(r.Size) + "-byte image";
}

void ReadSections(const ImageReader &r, uint64_t table, uint32_t count, LoadedImage &image) {
  for (uint32_t i = 0; i < count && i < LoadedMaxSections; ++i) {
    uint64_t s = table + (uint64_t)SectionHeaderBytes * i;
    if (!r.Has(s, SectionHeaderBytes)) return;
    LoadedSection section;
    // A name of the full 8 characters has no closing zero, so the loop is bounded by the field as
    // well as by a zero.
    for (int k = 0; k < 8 && r.Base[s + k] != 0; ++k) section.Name += (char)r.Base[s + k];
    section.Size = r.U32(s + 8);
    section.Address = r.U32(s + 12);
    uint32_t flags = r.U32(s + 36);
    section.Executable = (flags & (SectionCode | SectionExecute)) != 0;
    image.Sections.push_back(section);
  }
}

// Reads the zero-terminated name at rva into name; returns false when it
// does not end within the image and LoadedMaxNameBytes.
bool ReadName(const ImageReader &r, uint32_t rva, std::string &name) {
  name.clear();
  // An rva at or past the end skips the loop and gives false. The zero is tested before the
  // length, so a name of exactly LoadedMaxNameBytes characters is still accepted.
  for (uint64_t at = rva; at < r.Size; ++at) {
    if (r.Base[at] == 0) return true;
    if (name.size() == LoadedMaxNameBytes) return false;
    name += (char)r.Base[at];
  }
  return false;
}

// Reads the export directory at rva (size bytes as the header gives it):
// the names, then the functions no name points at.
void ReadExports(const ImageReader &r, uint32_t rva, LoadedImage &image) {
  if (!r.Has(rva, ExportDirectoryBytes)) {
    image.ExportDamage = PastTheEnd(r, "the export directory", rva, ExportDirectoryBytes);
    return;
  }
  uint32_t base = r.U32(rva + 16), functions = r.U32(rva + 20), names = r.U32(rva + 24);
  uint32_t functionTable = r.U32(rva + 28), nameTable = r.U32(rva + 32),
           ordinalTable = r.U32(rva + 36);
  // Checked before the tables are touched, because these counts come from the image and set the
  // size of the vector and the length of the loops below.
  if (functions > LoadedMaxExports || names > LoadedMaxExports) {
    image.ExportDamage = "the export directory lists " + std::to_string(functions) +
                         " functions and " + std::to_string(names) + " names, more than " +
                         std::to_string(LoadedMaxExports);
    return;
  }
  if (!r.Has(functionTable, 4ull * functions)) {
    image.ExportDamage = PastTheEnd(r, "its address table", functionTable, 4ull * functions);
    return;
  }
  // A library that exports by ordinal only has no names; a count of 0 asks for 0 bytes, so a table
  // address of 0 passes here.
  if (!r.Has(nameTable, 4ull * names)) {
    image.ExportDamage = PastTheEnd(r, "its name table", nameTable, 4ull * names);
    return;
  }
  if (!r.Has(ordinalTable, 2ull * names)) {
    image.ExportDamage = PastTheEnd(r, "its ordinal table", ordinalTable, 2ull * names);
    return;
  }
  std::vector<bool> named(functions, false);
  for (uint32_t i = 0; i < names; ++i) {
    // The ordinal table holds indexes into the address table, without the base added; the base is
    // needed only to report an ordinal.
    uint32_t index = r.U16(ordinalTable + 2ull * i);
    uint32_t nameRva = r.U32(nameTable + 4ull * i);
    std::string name;
    // On this return and the next, the names read so far stay in image.Names, while
    // UnnamedOrdinals is still empty.
    if (!ReadName(r, nameRva, name)) {
      image.ExportDamage = "the name of export " + std::to_string(i + 1) + " (at RVA " +
                           Hex(nameRva) + ") does not end within the image";
      return;
    }
    if (index >= functions) {
      image.ExportDamage = "the name " + name + " stands for function " + std::to_string(index) +
                           ", past the " + std::to_string(functions) + " the directory lists";
      return;
    }
    named[index] = true;
    image.Names.push_back(name);
  }
  // An address of 0 marks an unused slot, not an export. With base 5, four slots, names for slots
  // 0 and 2 and a zero in slot 1, only slot 3 is left and is listed as ordinal 8.
  for (uint32_t i = 0; i < functions; ++i)
    if (!named[i] && r.U32(functionTable + 4ull * i) != 0)
      image.UnnamedOrdinals.push_back(base + i);
}

}  // namespace

LoadedImage ReadLoadedImage(const uint8_t *base, uint32_t imageBytes) {
  LoadedImage image;
  image.ImageBytes = imageBytes;
  ImageReader r{base, imageBytes};
  if (!r.Has(0, NewHeaderOffsetAt + 4) || base[0] != 'M' || base[1] != 'Z') return image;
  uint64_t header = r.U32(NewHeaderOffsetAt);
  if (!r.Has(header, 4 + FileHeaderBytes) || base[header] != 'P' || base[header + 1] != 'E')
    return image;
  header += 4;
  uint32_t sectionCount = r.U16(header + 2), optionalBytes = r.U16(header + 16);
  uint64_t optional = header + FileHeaderBytes;
  // In PE32 the directory count lies at 92 and the export entry at 96 to 103, so requiring 104
  // bytes here covers the reads at 92, 96 and 100 below.
  if (optionalBytes < 96 + 8 || !r.Has(optional, optionalBytes) ||
      r.U16(optional) != MagicPe32)
    return image;
  image.Read = true;
  ReadSections(r, optional + optionalBytes, sectionCount, image);
  uint32_t directories = r.U32(optional + 92);
  if (directories <= ExportDirectory) return image;
  uint32_t exportRva = r.U32(optional + 96), exportBytes = r.U32(optional + 100);
  if (exportRva == 0 || exportBytes == 0) return image;
  image.HasExports = true;
  ReadExports(r, exportRva, image);
  return image;
}

const LoadedSection *SectionHolding(const LoadedImage &image, uint32_t rva) {
  // The lower bound is tested first so that the unsigned subtraction cannot wrap; comparing the
  // difference with Size also avoids an Address + Size that could overflow.
  for (const LoadedSection &section : image.Sections)
    if (rva >= section.Address && rva - section.Address < section.Size) return &section;
  return nullptr;
}

// Expects ascending ordinals, as ReadExports lists them. For 1 2 3 5 the first round moves last to
// index 2 and writes "1-3", and the next starts at index 3 and adds " 5".
std::string OrdinalRanges(const std::vector<uint32_t> &ordinals) {
  std::string text;
  for (size_t i = 0; i < ordinals.size();) {
    size_t last = i;
    while (last + 1 < ordinals.size() && ordinals[last + 1] == ordinals[last] + 1) ++last;
    text += (text.empty() ? "" : " ") + std::to_string(ordinals[i]);
    if (last > i) text += "-" + std::to_string(ordinals[last]);
    i = last + 1;
  }
  return text;
}
