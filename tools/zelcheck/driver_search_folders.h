// The folders a load of ZELDRVR.DLL by name looks in, in order, as the
// window program's binding searches them. zelcheck names them when the
// library does not load; this is the one place that says what they are,
// to be pointed at src/driver's own folder walk once the binding has one.
#ifndef ZELCHECK_DRIVER_SEARCH_FOLDERS_H
#define ZELCHECK_DRIVER_SEARCH_FOLDERS_H

#include <string>
#include <vector>

struct SearchFolder {
  std::string Path;
  std::string Role;  // "program's folder", "system folder", ...
};

// Returns the folders searched for a library by bare name, in order.
std::vector<SearchFolder> DriverSearchFolders();

// Returns true when the search leaves the current folder out on purpose.
bool CurrentFolderLeftOut();

// Returns the current folder.
std::string CurrentFolder();

#endif
