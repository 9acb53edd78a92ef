// Finding a library where the system's usual search finds it, with the
// current folder left out, and loading it by its full path.
#ifndef ZEL_LIBRARY_SEARCH_H
#define ZEL_LIBRARY_SEARCH_H

#include <windows.h>

// Where a searched folder comes from; the search takes them in this order.
enum LibraryFolderKind {
  LibraryFolderProgram,   // the program's own folder
  LibraryFolderSystem,    // the system folder (GetSystemDirectoryA)
  LibraryFolderSystem16,  // the 16-bit system folder, System under the Windows folder
  LibraryFolderWindows,   // the Windows folder (GetWindowsDirectoryA)
  LibraryFolderPath       // one entry of PATH; one step per entry, in order
};

// What the search made of one folder.
enum LibraryFolderOutcome {
  LibraryFolderUnknown,   // the system did not give this folder whole: skipped
  LibraryFolderRelative,  // an empty or relative PATH entry, the current folder: skipped
  LibraryFolderTooLong,   // the folder and the file name do not fit a path: skipped
  LibraryFileAbsent,      // the folder does not hold the file
  LibraryFileLoaded,      // the file is here and loaded: the search ends
  LibraryFileNotLoaded    // the file is here and does not load: the search ends
};

// One folder of a search, as an observer is told of it. The texts are the
// search's own buffers, valid only during the call.
struct LibraryFolderStep {
  LibraryFolderKind Kind;
  LibraryFolderOutcome Outcome;
  const char *Folder;    // as read; "" when unknown; cut when too long for a path
  const char *FilePath;  // folder and file name joined; "" when skipped
  DWORD LoadError;       // GetLastError of a load that failed; else 0
};

// Told of each folder of a search in turn; context as given to the search.
typedef void (*LibrarySearchObserver)(const LibraryFolderStep *step, void *context);

// Takes the current folder out of the search for the libraries that the
// library loads itself (SetDllDirectoryA(""), where the system has it),
// then looks fileName up in the program's folder, the system folder, the
// 16-bit system folder, the Windows folder and each absolute PATH entry in
// order, and loads the first copy found by its full path, so that its own
// libraries are looked for beside it first. A copy that does not load ends
// the search. Returns the module, or NULL with GetLastError the failed
// load's error, or ERROR_MOD_NOT_FOUND when no folder holds the file.
// observer may be NULL. Requires fileName to be a bare file name.
HMODULE FindAndLoadLibrary(const char *fileName, LibrarySearchObserver observer,
                           void *context);

// Loads the library at fullPath as FindAndLoadLibrary loads the copy it
// finds: the current folder taken out of the search for its own libraries,
// which are looked for in its folder first. Returns the module, or NULL
// with GetLastError the load's error. Requires a full path.
HMODULE LoadLibraryByFullPath(const char *fullPath);

#endif
