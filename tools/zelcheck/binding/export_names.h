// The names a loaded module exports, read from its PE export directory.
#ifndef ZELCHECK_EXPORT_NAMES_H
#define ZELCHECK_EXPORT_NAMES_H

#include <windows.h>

#include <string>
#include <vector>

// Returns the exported names of module in the order of its name table
// (sorted, as the linker writes it); none for a module without exports.
std::vector<std::string> ReadExportNames(HMODULE module);

#endif
