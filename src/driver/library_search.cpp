#include "driver/library_search.h"

#include "driver/library_folders.h"
#include "system_code_page.h"

typedef BOOL(WINAPI SetDllDirectoryProc)(LPCSTR folder);

static char SearchFolder[LibraryPathSize];   // the folder being searched
static char WindowsFolder[LibraryPathSize];  // kept for the folder after System
static char FilePath[LibraryPathSize];       // the folder and the file name
static char PathList[PathListSize];          // the value of PATH

// One search: what is looked for, who is told, and what came of it.
struct LibrarySearch {
  const char *FileName;
  LibrarySearchObserver Observer;
  void *Context;
  int Found;  // a folder held the file: nothing more is searched
  HMODULE Library;
  DWORD Error;
};

// An empty dll directory takes the current folder out of the search that
// the system makes for a library's own imports and later loads. Systems
// without SetDllDirectoryA keep their search (as does Wine 8, which takes
// the empty text for no directory set).
static void TakeCurrentFolderOutOfDllSearch(void) {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == NULL) return;
  void *address = (void *)GetProcAddress(kernel, "SetDllDirectoryA");
  if (address == NULL) return;
  ((SetDllDirectoryProc *)address)("");
}

// A copy found by its full path: the libraries it imports are looked for
// in its own folder first (LOAD_WITH_ALTERED_SEARCH_PATH).
static HMODULE LoadFoundCopy(const char *fullPath) {
  return LoadLibraryExA(fullPath, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
}

static void Tell(const LibrarySearch *search, LibraryFolderKind kind,
                 LibraryFolderOutcome outcome, const char *folder, const char *path) {
  if (search->Observer == NULL) return;
  LibraryFolderStep step = {kind, outcome, folder, path, search->Error};
  search->Observer(&step, search->Context);
}

// Looks the file up in folder, and loads it from there when it is there.
static void SearchOneFolder(LibrarySearch *search, LibraryFolderKind kind,
                            const char *folder) {
  if (!JoinFolderAndName(folder, search->FileName, IsSystemLeadByte, FilePath,
                         sizeof FilePath)) {
    Tell(search, kind, LibraryFolderTooLong, folder, "");
    return;
  }
  DWORD attributes = GetFileAttributesA(FilePath);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    Tell(search, kind, LibraryFileAbsent, folder, FilePath);
    return;
  }
  search->Found = 1;
  search->Library = LoadFoundCopy(FilePath);
  search->Error = search->Library == NULL ? GetLastError() : 0;
  Tell(search, kind, search->Library ? LibraryFileLoaded : LibraryFileNotLoaded, folder,
       FilePath);
}

// Returns 1 when the system named a folder in length bytes of a buffer of
// size bytes: it answers 0 when it cannot, size or more when it did not fit.
static int NamedWhole(DWORD length, size_t size) { return length > 0 && length < size; }

// Searches folder when the system gave it (known), unless a folder before
// held the file.
static void SearchGivenFolder(LibrarySearch *search, LibraryFolderKind kind, int known,
                              const char *folder) {
  if (search->Found) return;
  if (known)
    SearchOneFolder(search, kind, folder);
  else
    Tell(search, kind, LibraryFolderUnknown, "", "");
}

// The program's own folder: that of the program file, not the current one.
static void SearchProgramFolder(LibrarySearch *search) {
  DWORD length = GetModuleFileNameA(NULL, SearchFolder, sizeof SearchFolder);
  int known = NamedWhole(length, sizeof SearchFolder) &&
              CutToFolder(SearchFolder, IsSystemLeadByte);
  SearchGivenFolder(search, LibraryFolderProgram, known, SearchFolder);
}

static void SearchSystemFolders(LibrarySearch *search) {
  DWORD length = GetSystemDirectoryA(SearchFolder, sizeof SearchFolder);
  SearchGivenFolder(search, LibraryFolderSystem, NamedWhole(length, sizeof SearchFolder),
                    SearchFolder);

  length = GetWindowsDirectoryA(WindowsFolder, sizeof WindowsFolder);
  int windowsKnown = NamedWhole(length, sizeof WindowsFolder);
  int system16Known = windowsKnown && JoinFolderAndName(WindowsFolder, "System",
                                                        IsSystemLeadByte, SearchFolder,
                                                        sizeof SearchFolder);
  SearchGivenFolder(search, LibraryFolderSystem16, system16Known, SearchFolder);
  SearchGivenFolder(search, LibraryFolderWindows, windowsKnown, WindowsFolder);
}

// Each PATH entry in order; the empty and relative ones stand for the
// current folder and are skipped.
static void SearchPathFolders(LibrarySearch *search) {
  if (search->Found) return;
  DWORD length = GetEnvironmentVariableA("PATH", PathList, sizeof PathList);
  if (length == 0) return;  // no PATH, or an empty one: no entries
  if (length >= sizeof PathList) {
    Tell(search, LibraryFolderPath, LibraryFolderUnknown, "", "");
    return;
  }
  size_t position = 0;
  PathEntryKind kind;
  while (!search->Found && NextPathEntry(PathList, &position, IsSystemLeadByte, SearchFolder,
                                         sizeof SearchFolder, &kind)) {
    if (kind == PathEntryFolder)
      SearchOneFolder(search, LibraryFolderPath, SearchFolder);
    else
      Tell(search, LibraryFolderPath,
           kind == PathEntryRelative ? LibraryFolderRelative : LibraryFolderTooLong,
           SearchFolder, "");
  }
}

HMODULE FindAndLoadLibrary(const char *fileName, LibrarySearchObserver observer,
                           void *context) {
  LibrarySearch search = {fileName, observer, context, 0, NULL, 0};
  TakeCurrentFolderOutOfDllSearch();
  SearchProgramFolder(&search);
  SearchSystemFolders(&search);
  SearchPathFolders(&search);
  SetLastError(search.Found ? search.Error : (DWORD)ERROR_MOD_NOT_FOUND);
  return search.Library;
}

HMODULE LoadLibraryByFullPath(const char *fullPath) {
  TakeCurrentFolderOutOfDllSearch();
  return LoadFoundCopy(fullPath);
}
