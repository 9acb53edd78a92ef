#include "driver_loader.h"

#include <stdio.h>

#include <string>

#include "driver/driver_table.h"
#include "driver/library_search.h"
#include "driver_search_folders.h"
#include "exception_catch.h"
#include "system_text.h"

namespace {

const char DriverFileName[] = ZEL_DRIVER_FILE_NAME;

std::string ModuleFileName(HMODULE module) {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    DWORD length = GetModuleFileNameA(module, &path[0], (DWORD)path.size());
    if (length < path.size()) return path.substr(0, length);
    path.resize(path.size() * 2);  // cut off: try a larger buffer
  }
}

// The full path of a file named by a path relative to the current folder
// or absolute; the path as given when the system cannot say.
std::string FullPathOf(const std::string &path) {
  char full[MAX_PATH];
  DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, NULL);
  return length > 0 && length < sizeof full ? std::string(full, length) : path;
}

bool FileExists(const std::string &path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string InFolder(const std::string &folder, const std::string &name) {
  if (folder.empty()) return name;
  char last = folder[folder.size() - 1];
  return folder + (last == '\\' || last == '/' ? "" : "\\") + name;
}

bool IsApiSetName(const std::string &name) {
  return _strnicmp(name.c_str(), "api-ms-", 7) == 0 || _strnicmp(name.c_str(), "ext-ms-", 7) == 0;
}

// Where the system would find an imported library: one this process has
// loaded already, an API set the system provides, or the first of folders
// that holds it. Nothing is loaded to find out.
ImportLook FindImport(const std::string &name, const std::vector<SearchFolder> &folders) {
  ImportLook look;
  look.Name = name;
  look.Found = true;
  if (GetModuleHandleA(name.c_str()) != NULL) {
    look.Where = "loaded already";
    return look;
  }
  if (IsApiSetName(name)) {
    look.Where = "provided by the system (API set)";
    return look;
  }
  for (const SearchFolder &folder : folders)
    if (FileExists(InFolder(folder.Path, name))) {
      look.Where = folder.Path + " (" + folder.Role + ")";
      look.InFolder = true;
      return look;
    }
  look.Found = false;
  return look;
}

// Reads the file's headers and, for a 32-bit x86 library, looks for each
// library it imports where the system looks for the libraries of a library
// loaded so.
void ExamineFile(const std::string &path, LoadDiagnosis &diagnosis) {
  diagnosis.File = path;
  diagnosis.FileExists = FileExists(path);
  DWORD attributes = GetFileAttributesA(path.c_str());
  diagnosis.IsFolder =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  if (!diagnosis.FileExists || !ReadPeFile(path, diagnosis.Image)) return;
  diagnosis.ImageRead = true;
  if (!IsI386(diagnosis.Image) || diagnosis.Image.Is64Bit) return;  // its imports are not ours
  diagnosis.ImportFolders = ImportSearchFolders(FullPathOf(path));
  for (const std::string &name : diagnosis.Image.Imports)
    diagnosis.Imports.push_back(FindImport(name, diagnosis.ImportFolders));
}

const char *FolderRole(LibraryFolderKind kind) {
  switch (kind) {
    case LibraryFolderProgram: return "program's folder";
    case LibraryFolderSystem: return "system folder";
    case LibraryFolderSystem16: return "16-bit system folder";
    case LibraryFolderWindows: return "Windows folder";
    case LibraryFolderPath: return "PATH";
  }
  return "folder";
}

// What a skipped folder was; "" for one that was looked in.
const char *SkipReason(LibraryFolderOutcome outcome) {
  switch (outcome) {
    case LibraryFolderUnknown: return "skipped: the system did not give it whole";
    case LibraryFolderRelative: return "skipped: it stands for the current folder";
    case LibraryFolderTooLong: return "skipped: too long for a path";
    default: return "";
  }
}

// The library search's observer: each folder as the load walked it, the
// file found in it, and what the file is (read from its headers).
void NoteFolderStep(const LibraryFolderStep *step, void *context) {
  LoadDiagnosis &diagnosis = *static_cast<LoadDiagnosis *>(context);
  FolderLook look;
  look.Folder = step->Folder;
  look.Role = FolderRole(step->Kind);
  look.Holds = step->Outcome == LibraryFileLoaded || step->Outcome == LibraryFileNotLoaded;
  look.What = SkipReason(step->Outcome);
  if (step->Outcome == LibraryFileNotLoaded) {
    PeImage image;
    look.What = ReadPeFile(step->FilePath, image) ? ImageSummary(image)
                                                  : std::string("unreadable");
    look.What += ", which did not load (error " + std::to_string(step->LoadError) + ")";
    diagnosis.File = step->FilePath;
  } else if (step->Outcome == LibraryFileLoaded) {
    look.What = "loaded";
  }
  diagnosis.Folders.push_back(look);
}

// A copy in the current folder: the search leaves it out on purpose.
void NoteSkippedCopy(LoadDiagnosis &diagnosis) {
  std::string current = InFolder(CurrentFolder(), DriverFileName);
  if (FileExists(current)) diagnosis.SkippedCopy = current;
}

void DiagnoseFailedLoad(BindingReport &binding) {
  LoadDiagnosis &diagnosis = binding.Diagnosis;
  diagnosis.Made = true;
  diagnosis.LoadError = binding.LoadError;
  diagnosis.ByName = binding.SafeSearch;
  if (!diagnosis.ByName) return ExamineFile(binding.Requested, diagnosis);
  NoteSkippedCopy(diagnosis);
  if (!diagnosis.File.empty()) ExamineFile(diagnosis.File, diagnosis);
}

// --dll PATH: the file loaded by its full path, as zeltest loads the copy
// its search finds, so that the libraries beside it are found as there.
HMODULE LoadGivenPath(const std::string &path) {
  return LoadLibraryByFullPath(FullPathOf(path).c_str());
}

// The load as asked, with its error, run as a guarded call (one pointer
// argument, __stdcall) so that what DllMain raises is caught.
struct LoadRequest {
  BindingReport *Binding;
  HMODULE Library;
  DWORD Error;
};

uint32_t __stdcall LoadAsAsked(void *argument) {
  LoadRequest &request = *static_cast<LoadRequest *>(argument);
  BindingReport &binding = *request.Binding;
  // The folders a search by name walks are kept as it walks them; they
  // explain a failure.
  request.Library = binding.SafeSearch
                        ? FindAndLoadLibrary(DriverFileName, NoteFolderStep, &binding.Diagnosis)
                        : LoadGivenPath(binding.Requested);
  request.Error = GetLastError();
  return 0;
}

uint32_t __stdcall FreeAsZeltestDoes(void *library) {
  return FreeLibrary(static_cast<HMODULE>(library)) ? 1 : 0;
}

}  // namespace

std::string SystemErrorText(DWORD error, const std::string &file) {
  char text[1024] = "";
  // Formatted without inserts: not every message's %1 is a file's name
  // (error 317 takes a number and a file there), and one filled wrongly
  // reads worse than the mark.
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL,
                                error, 0, text, sizeof text, NULL);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                        text[length - 1] == ' '))
    --length;
  // An exception code that DllMain raised comes back as the error itself.
  if (length == 0) return "(the system has no text for it)";
  return WithFileInsert(std::string(text, length), file);
}

DriverException ReleaseDriverLibrary(HMODULE library) {
  CaughtException seen;
  WatchedLibraryStep(FreeAsZeltestDoes, library, seen);
  return seen.Caught ? LibraryException(seen, ExceptionAtRelease) : DriverException();
}

HMODULE LoadDriverLibrary(const CheckOptions &options, BindingReport &binding,
                          DriverException &raised) {
  binding.SafeSearch = options.DriverPath.empty();
  binding.Requested = binding.SafeSearch ? DriverFileName : options.DriverPath;
  UINT previousErrorMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  LoadRequest request = {&binding, NULL, 0};
  CaughtException seen;
  WatchedLibraryStep(LoadAsAsked, &request, seen);
  HMODULE library = seen.Caught && !seen.CaughtFirst ? NULL : request.Library;
  // A load that zelcheck's own frame ended has no error of the system's:
  // it is the one a failed DllMain gives.
  DWORD error = library == NULL && request.Error == 0 ? ERROR_DLL_INIT_FAILED : request.Error;
  SetErrorMode(previousErrorMode);
  // An exception the driver's own DllMain caught lets the load succeed:
  // nothing to name then.
  if (seen.Caught && library == NULL) raised = LibraryException(seen, ExceptionAtLoad);

  binding.Loaded = library != NULL;
  if (library != NULL) binding.Diagnosis = LoadDiagnosis();  // nothing to explain
  if (library == NULL) {
    binding.LoadError = error;
    DiagnoseFailedLoad(binding);
    binding.Diagnosis.RaisedAtLoad = raised.Happened;
    const std::string &file = binding.Diagnosis.File;
    binding.LoadErrorText = SystemErrorText(error, file.empty() ? binding.Requested : file);
  } else {
    binding.LoadedPath = ModuleFileName(library);
  }
  return library;
}
