#include "entry_binding.h"

#include "entry_shapes.h"
#include "export_names.h"

namespace {

// Looks up the next entry point in binding order and appends its binding;
// returns its address or null.
void *LookUpNext(HMODULE library, const std::vector<std::string> &exports,
                 BindingReport &binding) {
  size_t index = binding.Entries.size();
  EntryBinding entry;
  entry.Name = DriverEntryNames[index];
  void *address = reinterpret_cast<void *>(GetProcAddress(library, entry.Name.c_str()));
  entry.Found = address != nullptr;
  if (!entry.Found)
    entry.NearMisses = FindNearMisses(entry.Name, DecorationArgumentBytes((int)index), exports);
  binding.Entries.push_back(entry);
  return address;
}

}  // namespace

void LookUpEntryPoints(HMODULE library, BindingReport &binding, DriverEntryTable &table) {
  std::vector<std::string> exports = ReadExportNames(library);
  table.Library = library;
  binding.Entries.clear();
#define ZEL_LOOK_UP(name, result, parameters) \
  table.name = reinterpret_cast<name##Proc *>(LookUpNext(library, exports, binding));
  ZEL_ENTRY_POINTS(ZEL_LOOK_UP)
#undef ZEL_LOOK_UP
}
