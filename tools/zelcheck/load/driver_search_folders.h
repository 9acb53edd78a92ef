// Where the system looks for the libraries that ZELDRVR.DLL itself
// imports, so that one it cannot find can be named. The driver itself is
// found by the binding's library search (src/driver/library_search.h).
#ifndef ZELCHECK_DRIVER_SEARCH_FOLDERS_H
#define ZELCHECK_DRIVER_SEARCH_FOLDERS_H

#include <string>
#include <vector>

#include "load_diagnosis.h"

// Returns the folders searched, in order, for a library that the library
// at libraryPath imports. Either way zelcheck loads the driver as zeltest
// does, by its full path with the current folder taken out of the search
// for its imports: its own folder first, the system folder, the 16-bit
// system folder, the Windows folder, then the absolute PATH entries.
std::vector<SearchFolder> ImportSearchFolders(const std::string &libraryPath);

// Returns the current folder.
std::string CurrentFolder();

#endif
