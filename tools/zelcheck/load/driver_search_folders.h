// Where the system looks for the libraries that ZELDRVR.DLL itself
// imports, so that one it cannot find can be named. The driver itself is
// found by the binding's library search (src/driver/library_search.h).
#ifndef ZELCHECK_DRIVER_SEARCH_FOLDERS_H
#define ZELCHECK_DRIVER_SEARCH_FOLDERS_H

#include <string>
#include <vector>

struct SearchFolder {
  std::string Path;
  std::string Role;  // "the library's folder", "system folder", ...
};

// Returns the folders searched, in order, for a library that the library
// at libraryPath imports. Loaded by name, the search loads it by its full
// path with its own folder first and the current folder left out; loaded
// by a path as given, the usual order: the program's folder, the system
// folders, the Windows folder, the current folder, PATH.
std::vector<SearchFolder> ImportSearchFolders(const std::string &libraryPath, bool byName);

// Returns the current folder.
std::string CurrentFolder();

#endif
