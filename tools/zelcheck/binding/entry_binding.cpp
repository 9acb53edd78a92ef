#include "entry_binding.h"

#include <stdio.h>

#include "entry_shapes.h"
#include "export_names.h"

namespace {

std::string HexRva(uint32_t rva) {
  char text[16];
  snprintf(text, sizeof text, "0x%08X", (unsigned)rva);
  return text;
}

// Notes an entry point whose address lies in the library but in none of
// its code sections: a variable or a table exported under its name, which
// a call would run as code.
void CheckPointsToCode(const LoadedImage &image, HMODULE library, void *address,
                       EntryBinding &entry, BindingReport &binding) {
  if (!image.Read) return;
  uintptr_t offset = (uintptr_t)address - (uintptr_t)library;
  if ((uintptr_t)address < (uintptr_t)library || offset >= image.ImageBytes) return;  // forwarded
  const LoadedSection *section = SectionHolding(image, (uint32_t)offset);
  if (section != nullptr && section->Executable) return;
  entry.Found = false;
  entry.Data = true;
  entry.DataSection = section ? section->Name : "";
  std::string where = section ? "in section " + section->Name + ", which holds no code"
                              : "in none of its sections";
  binding.Findings.push_back(
      {"data_export", entry.Name,
       entry.Name + " is exported as data: its address (RVA " + HexRva((uint32_t)offset) +
           ") lies " + where + "; a call would run it as code and die there: export the "
           "function itself (its line in the .def file without DATA)"});
}

// Looks up the next entry point in binding order and appends its binding;
// returns its address or null.
void *LookUpNext(HMODULE library, const LoadedImage &image, BindingReport &binding) {
  size_t index = binding.Entries.size();
  EntryBinding entry;
  entry.Name = DriverEntryNames[index];
  void *address = reinterpret_cast<void *>(GetProcAddress(library, entry.Name.c_str()));
  entry.Found = address != nullptr;
  if (entry.Found) CheckPointsToCode(image, library, address, entry, binding);
  if (!entry.Found && !entry.Data) {
    entry.NearMisses = FindNearMisses(entry.Name, DecorationArgumentBytes((int)index), image.Names);
    entry.Unnamed = !image.UnnamedOrdinals.empty();
  }
  binding.Entries.push_back(entry);
  return entry.Found ? address : nullptr;
}

// A damaged export directory: nothing is looked up, since the system's
// lookup would read where the directory points.
void NoteDamagedExports(const LoadedImage &image, BindingReport &binding) {
  for (const char *name : DriverEntryNames) {
    EntryBinding entry;
    entry.Name = name;
    entry.LookedUp = false;
    binding.Entries.push_back(entry);
  }
  binding.Findings.push_back(
      {"export_directory", "",
       "the library's export directory is damaged: " + image.ExportDamage +
           "; no entry point was looked up, since the lookup would read outside the library: "
           "rebuild the library"});
}

// Functions exported by ordinal only, when an entry point is missing: the
// program looks every entry point up by name.
void NoteOrdinalOnly(const LoadedImage &image, BindingReport &binding) {
  bool missing = false;
  for (const EntryBinding &entry : binding.Entries) missing = missing || entry.Unnamed;
  if (!missing) return;
  size_t count = image.UnnamedOrdinals.size();
  binding.Findings.push_back(
      {"ordinal_only", "",
       "the library exports " + std::to_string(count) + (count == 1 ? " function" : " functions") +
           " by ordinal only (ordinal" + (count == 1 ? " " : "s ") +
           OrdinalRanges(image.UnnamedOrdinals) +
           "), with no name, and zeltest looks every entry point up by name: export each by "
           "name in the .def file (a line Zel_Init, not Zel_Init @1 NONAME)"});
}

}  // namespace

void LookUpEntryPoints(HMODULE library, BindingReport &binding, DriverEntryTable &table) {
  LoadedImage image = ReadModuleImage(library);
  table.Library = library;
  binding.Entries.clear();
  binding.Findings.clear();
  if (!image.ExportDamage.empty()) return NoteDamagedExports(image, binding);
#define ZEL_LOOK_UP(name, result, parameters) \
  table.name = reinterpret_cast<name##Proc *>(LookUpNext(library, image, binding));
  ZEL_ENTRY_POINTS(ZEL_LOOK_UP)
#undef ZEL_LOOK_UP
  NoteOrdinalOnly(image, binding);
}
