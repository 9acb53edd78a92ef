#include "driver_loader.h"

#include <stdio.h>

#include <string>

#include "driver_search_folders.h"

#ifndef LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000
#endif

namespace {

const char DriverFileName[] = ZEL_DRIVER_FILE_NAME;

typedef BOOL(WINAPI SetDefaultDllDirectoriesProc)(DWORD directoryFlags);

// As the window program does: the current directory leaves the library
// search where the system offers SetDefaultDllDirectories.
void KeepCurrentDirectoryOutOfLibrarySearch() {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == NULL) return;
  void *address = reinterpret_cast<void *>(GetProcAddress(kernel, "SetDefaultDllDirectories"));
  if (address == NULL) return;
  reinterpret_cast<SetDefaultDllDirectoriesProc *>(address)(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

// The system's text for error with every insert filled by file (the
// messages of a failed load name the file as %1), without its line break.
std::string SystemErrorText(DWORD error, const std::string &file) {
  char text[1024] = "";
  DWORD_PTR inserts[9];
  for (DWORD_PTR &insert : inserts) insert = (DWORD_PTR)file.c_str();
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                NULL, error, 0, text, sizeof text, (va_list *)inserts);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                        text[length - 1] == ' '))
    --length;
  return std::string(text, length);
}

std::string ModuleFileName(HMODULE module) {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    DWORD length = GetModuleFileNameA(module, &path[0], (DWORD)path.size());
    if (length < path.size()) return path.substr(0, length);
    path.resize(path.size() * 2);  // cut off: try a larger buffer
  }
}

enum { MaxImageBytes = 64 << 20 };

// Reads at most MaxImageBytes of the file; false when it cannot be opened.
bool ReadFileBytes(const std::string &path, std::vector<uint8_t> &bytes) {
  FILE *file = fopen(path.c_str(), "rb");
  if (file == NULL) return false;
  uint8_t block[65536];
  size_t got;
  while (bytes.size() < MaxImageBytes && (got = fread(block, 1, sizeof block, file)) > 0)
    bytes.insert(bytes.end(), block, block + got);
  fclose(file);
  return true;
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
      return look;
    }
  look.Found = false;
  return look;
}

// Reads the file's headers and, for a 32-bit x86 library, looks for each
// library it imports in the folders that serve the program's libraries.
void ExamineFile(const std::string &path, LoadDiagnosis &diagnosis) {
  diagnosis.File = path;
  diagnosis.FileExists = FileExists(path);
  std::vector<uint8_t> bytes;
  if (!diagnosis.FileExists || !ReadFileBytes(path, bytes)) return;
  diagnosis.ImageRead = true;
  diagnosis.Image = ReadPeImage(bytes);
  if (!IsI386(diagnosis.Image) || diagnosis.Image.Is64Bit) return;  // its imports are not ours
  std::vector<SearchFolder> folders = DriverSearchFolders();
  for (const std::string &name : diagnosis.Image.Imports)
    diagnosis.Imports.push_back(FindImport(name, folders));
}

// Walks the folders of a load by name as the load walked them; the first
// that holds the file is the one examined.
void SearchByName(LoadDiagnosis &diagnosis) {
  for (const SearchFolder &folder : DriverSearchFolders()) {
    FolderLook look;
    look.Folder = folder.Path;
    look.Role = folder.Role;
    std::string path = InFolder(folder.Path, DriverFileName);
    look.Holds = FileExists(path);
    if (look.Holds) {
      std::vector<uint8_t> bytes;
      look.What = ReadFileBytes(path, bytes) ? ImageSummary(ReadPeImage(bytes)) : "unreadable";
      if (diagnosis.File.empty()) ExamineFile(path, diagnosis);
    }
    diagnosis.Folders.push_back(look);
  }
  std::string current = InFolder(CurrentFolder(), DriverFileName);
  if (CurrentFolderLeftOut() && FileExists(current)) diagnosis.SkippedCopy = current;
}

void DiagnoseFailedLoad(BindingReport &binding) {
  LoadDiagnosis &diagnosis = binding.Diagnosis;
  diagnosis.Made = true;
  diagnosis.ByName = binding.SafeSearch;
  if (diagnosis.ByName)
    SearchByName(diagnosis);
  else
    ExamineFile(binding.Requested, diagnosis);
}

}  // namespace

HMODULE LoadDriverLibrary(const CheckOptions &options, BindingReport &binding) {
  binding.SafeSearch = options.DriverPath.empty();
  binding.Requested = binding.SafeSearch ? DriverFileName : options.DriverPath;
  UINT previousErrorMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  if (binding.SafeSearch) KeepCurrentDirectoryOutOfLibrarySearch();
  HMODULE library = LoadLibraryA(binding.Requested.c_str());
  DWORD error = GetLastError();
  SetErrorMode(previousErrorMode);

  binding.Loaded = library != NULL;
  if (library == NULL) {
    binding.LoadError = error;
    DiagnoseFailedLoad(binding);
    const std::string &file = binding.Diagnosis.File;
    binding.LoadErrorText = SystemErrorText(error, file.empty() ? binding.Requested : file);
  } else {
    binding.LoadedPath = ModuleFileName(library);
  }
  return library;
}
