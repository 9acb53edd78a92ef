// FindAndLoadLibrary in this process, for a file name of this test's own
// (copies of ZELHELP.DLL), so no system folder is touched: each row puts
// the copies in fresh folders, sets PATH and the current folder, and
// compares every folder the search reports, in order, and what it loaded.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/library_folders.h"
#include "driver/library_search.h"

namespace fs = std::filesystem;

namespace {

const char FileName[] = "zel_search_test.dll";

const char *KindName(LibraryFolderKind kind) {
  switch (kind) {
    case LibraryFolderProgram: return "program";
    case LibraryFolderSystem: return "system";
    case LibraryFolderSystem16: return "system16";
    case LibraryFolderWindows: return "windows";
    case LibraryFolderPath: return "path";
  }
  return "?";
}

const char *OutcomeName(LibraryFolderOutcome outcome) {
  switch (outcome) {
    case LibraryFolderUnknown: return "unknown";
    case LibraryFolderRelative: return "relative";
    case LibraryFolderTooLong: return "too-long";
    case LibraryFileAbsent: return "absent";
    case LibraryFileLoaded: return "loaded";
    case LibraryFileNotLoaded: return "not-loaded";
  }
  return "?";
}

// One line per step: "kind outcome [folder] [file path]", and "error" when
// the step carries a load error.
void NoteStep(const LibraryFolderStep *step, void *context) {
  auto *steps = static_cast<std::vector<std::string> *>(context);
  steps->push_back(std::string(KindName(step->Kind)) + " " + OutcomeName(step->Outcome) +
                   " [" + step->Folder + "] [" + step->FilePath + "]" +
                   (step->LoadError != 0 ? " error" : ""));
}

std::string Step(const char *kind, const char *outcome, const std::string &folder,
                 const std::string &path, bool error = false) {
  return std::string(kind) + " " + outcome + " [" + folder + "] [" + path + "]" +
         (error ? " error" : "");
}

std::string Absent(const char *kind, const std::string &folder) {
  return Step(kind, "absent", folder, folder + "\\" + FileName);
}

// The four folders searched before PATH, none of them holding the file.
std::vector<std::string> FixedFoldersAbsent() {
  char program[MAX_PATH], system[MAX_PATH], windows[MAX_PATH];
  GetModuleFileNameA(NULL, program, MAX_PATH);
  *strrchr(program, '\\') = 0;
  GetSystemDirectoryA(system, MAX_PATH);
  GetWindowsDirectoryA(windows, MAX_PATH);
  return {Absent("program", program), Absent("system", system),
          Absent("system16", std::string(windows) + "\\System"), Absent("windows", windows)};
}

enum Content { Empty, Library, NoLibrary, Directory };

// A row: what folders a, b and c hold, the PATH (with {a}, {b}, {c} and
// {long} replaced; nullptr: no PATH at all), whether the current folder is
// a, the PATH steps expected (with the same names), and the folder loaded
// from ("" for none).
struct SearchRow {
  const char *reason;
  Content a, b, c;
  const char *path;
  bool currentIsA;
  std::vector<std::string> pathSteps;
  const char *loadedFrom;
};

std::string Replaced(std::string text, const std::vector<std::pair<std::string, std::string>> &names) {
  for (const auto &name : names)
    for (size_t at; (at = text.find(name.first)) != std::string::npos;)
      text.replace(at, name.first.size(), name.second);
  return text;
}

void Place(const fs::path &folder, Content content) {
  fs::create_directories(folder);
  if (content == Library) fs::copy_file(ZEL_HELPER_PATH, folder / FileName);
  if (content == NoLibrary) std::ofstream(folder / FileName, std::ios::binary) << "MZ no library";
  if (content == Directory) fs::create_directories(folder / FileName);
}

std::string ModulePath(HMODULE module) {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(module, path, MAX_PATH);
  return path;
}

TEST(LibrarySearch, FoldersInOrderAndWhatEachHeld) {
  // A folder that fits the search's buffer, but not with the file name in it,
  // and one longer than the buffer, cut there.
  const std::string nearlyFull = "C:\\" + std::string(500, 'n');
  const std::string overLong = "C:\\" + std::string(600, 'o');
  static const SearchRow rows[] = {
      {"no PATH: the four fixed folders, nothing found", Empty, Empty, Empty, nullptr, false,
       {}, ""},
      {"an empty PATH", Empty, Empty, Empty, "", false, {}, ""},
      {"PATH folders in order; the first that holds the file wins, the search ends",
       Empty, Library, Library, "{a};{b};{c}", false,
       {"path absent [{a}] [{a}\\{file}]", "path loaded [{b}] [{b}\\{file}]"}, "{b}"},
      {"empty, relative, quoted and long entries", Empty, Library, Empty,
       ";.;tools;\"{a}\";{nearly};{over};{b}", false,
       {"path relative [] []", "path relative [.] []", "path relative [tools] []",
        "path absent [{a}] [{a}\\{file}]", "path too-long [{nearly}] []",
        "path too-long [{overcut}] []", "path loaded [{b}] [{b}\\{file}]"},
       "{b}"},
      {"a folder of the file's name is no file", Directory, Library, Empty, "{a};{b}", false,
       {"path absent [{a}] [{a}\\{file}]", "path loaded [{b}] [{b}\\{file}]"}, "{b}"},
      {"a copy that does not load ends the search", NoLibrary, Library, Empty, "{a};{b}",
       false, {"path not-loaded [{a}] [{a}\\{file}] error"}, ""},
      {"the current folder named '.' on PATH is not searched", Library, Empty, Empty, ".;{b}",
       true, {"path relative [.] []", "path absent [{b}] [{b}\\{file}]"}, ""},
      {"the current folder named by its full path is", Library, Empty, Empty, "{a}", true,
       {"path loaded [{a}] [{a}\\{file}]"}, "{a}"},
  };
  char savedCurrent[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, savedCurrent);
  static int runs;
  for (const SearchRow &row : rows) {
    SCOPED_TRACE(row.reason);
    fs::path root = fs::temp_directory_path() /
                    ("zelsearch-" + std::to_string(GetCurrentProcessId()) + "-" +
                     std::to_string(++runs));
    fs::remove_all(root);
    Place(root / "a", row.a);
    Place(root / "b", row.b);
    Place(root / "c", row.c);
    std::vector<std::pair<std::string, std::string>> names = {
        {"{a}", (root / "a").string()}, {"{b}", (root / "b").string()},
        {"{c}", (root / "c").string()}, {"{nearly}", nearlyFull},
        {"{overcut}", overLong.substr(0, LibraryPathSize - 1)}, {"{over}", overLong},
        {"{file}", FileName}};
    SetEnvironmentVariableA("PATH", row.path ? Replaced(row.path, names).c_str() : NULL);
    SetCurrentDirectoryA((row.currentIsA ? root / "a" : root).string().c_str());

    std::vector<std::string> steps;
    SetLastError(0);
    HMODULE module = FindAndLoadLibrary(FileName, NoteStep, &steps);
    DWORD error = GetLastError();
    SetCurrentDirectoryA(savedCurrent);

    std::vector<std::string> expected = FixedFoldersAbsent();
    for (const std::string &step : row.pathSteps) expected.push_back(Replaced(step, names));
    EXPECT_EQ(expected, steps);
    std::string loadedFrom = Replaced(row.loadedFrom, names);
    if (loadedFrom.empty()) {
      EXPECT_EQ(nullptr, module);
      bool found = row.a == NoLibrary;
      if (found)
        EXPECT_NE(0u, error) << "the failed load's error";
      else
        EXPECT_EQ((DWORD)ERROR_MOD_NOT_FOUND, error) << "nothing found";
    } else {
      ASSERT_NE(nullptr, module);
      EXPECT_EQ(loadedFrom + "\\" + FileName, ModulePath(module));
      FreeLibrary(module);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
}

}  // namespace
