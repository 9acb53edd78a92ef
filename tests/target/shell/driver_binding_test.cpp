// Binding ZELDRVR.DLL at start-up, and releasing it at shutdown: each row
// runs the probe program in a fresh folder with the chosen library beside
// it, in its current directory or in folders on its PATH (or none), against
// the simulated driver; where the library search looks is seen by which
// copy of the driver, and of the helper library a driver imports, loads.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

enum DriverFile {
  NoFile, Garbage, SimDriver, NoZelInit, NoZelValToByte, NoZelPowerOff, DecoratedNames,
  WithHelper  // the sim importing ZELHELP.DLL
};
enum Placement { BesideProgram, InCurrentDirectory };

// The folders of one probe run; the probe is in "program" and starts in
// "current".
enum ProbeFolder { ProgramFolder, CurrentFolder, PathFolder1, PathFolder2, ProbeFolderCount };
const char *const ProbeFolderNames[ProbeFolderCount] = {"program", "current", "path1", "path2"};

const char *DriverPath(DriverFile file) {
  switch (file) {
    case SimDriver: return ZEL_SIM_DRIVER_PATH;
    case NoZelInit: return ZEL_SIM_NO_ZEL_INIT_PATH;
    case NoZelValToByte: return ZEL_SIM_NO_ZEL_VALTOBYTE_PATH;
    case NoZelPowerOff: return ZEL_SIM_NO_ZEL_POWEROFF_PATH;
    case DecoratedNames: return ZEL_SIM_DECORATED_PATH;
    case WithHelper: return ZEL_SIM_WITH_HELPER_PATH;
    default: return nullptr;
  }
}

// What lies where for one run: the ZELDRVR.DLL of each folder, which
// folders hold ZELHELP.DLL, and the probe's PATH, in which {program},
// {current}, {path1}, {path2} stand for those folders and {long} for a
// folder too long for any path (nullptr: this test's own PATH).
struct ProbeSetup {
  DriverFile drivers[ProbeFolderCount];
  bool helpers[ProbeFolderCount];
  const char *path;
  int cardInUse;  // scripted answer of Zel_CardInUse; -1: the sim's default 0
};

struct ProbeResult {
  DWORD exitCode = 0xFFFFFFFF;
  std::map<std::string, std::string> report;
  std::string journal;
  std::string libraryFrom;  // the folder whose ZELDRVR.DLL was bound, or "none"
  std::string helperFrom;   // the folder whose ZELHELP.DLL was loaded, or "none"
};

std::string ReadWholeFile(const fs::path &path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string Replaced(std::string text, const std::string &name, const std::string &value) {
  for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
  return text;
}

// Which of the run's folders holds loaded, a module's file: its name,
// "none" when nothing was loaded, else the file itself.
std::string FolderHolding(const fs::path &root, const std::string &loaded, const char *file) {
  if (loaded.empty()) return "none";
  for (const char *name : ProbeFolderNames)
    if (_stricmp(loaded.c_str(), (root / name / file).string().c_str()) == 0) return name;
  return loaded;
}

void PlaceFiles(const fs::path &root, const ProbeSetup &setup) {
  for (int i = 0; i < ProbeFolderCount; ++i) {
    fs::path folder = root / ProbeFolderNames[i];
    fs::create_directories(folder);
    fs::path driver = folder / "ZELDRVR.DLL";
    if (setup.drivers[i] == Garbage)
      std::ofstream(driver, std::ios::binary) << "MZ but no library at all\r\n";
    else if (DriverPath(setup.drivers[i]))
      fs::copy_file(DriverPath(setup.drivers[i]), driver);
    if (setup.helpers[i]) fs::copy_file(ZEL_HELPER_PATH, folder / "ZELHELP.DLL");
  }
  fs::copy_file(ZEL_PROBE_PATH, root / "program" / "shell_probe.exe");
}

// The probe's PATH: the setup's, with the folders' names put in.
std::string ProbePath(const fs::path &root, const char *path) {
  std::string text = path;
  for (const char *name : ProbeFolderNames)
    text = Replaced(text, std::string("{") + name + "}", (root / name).string());
  return Replaced(text, "{long}", "C:\\" + std::string(600, 'x'));
}

// Runs the probe from <root>/program with <root>/current as its current
// directory, as the setup places the files.
ProbeResult RunProbe(const ProbeSetup &setup) {
  static int runs;
  fs::path root = fs::temp_directory_path() /
                  ("zelprobe-" + std::to_string(GetCurrentProcessId()) + "-" +
                   std::to_string(++runs));
  fs::remove_all(root);
  PlaceFiles(root, setup);

  fs::path journal = root / "journal.txt";
  SetEnvironmentVariableA("ZELSIM_JOURNAL", journal.string().c_str());
  SetEnvironmentVariableA("ZELSIM", NULL);
  if (setup.cardInUse >= 0) {
    fs::path scenario = root / "card_in_use.scn";
    std::ofstream(scenario) << "card_in_use=" << setup.cardInUse << "\n";
    SetEnvironmentVariableA("ZELSIM", scenario.string().c_str());
  }
  char ownPath[32768] = "";
  GetEnvironmentVariableA("PATH", ownPath, sizeof ownPath);
  if (setup.path) SetEnvironmentVariableA("PATH", ProbePath(root, setup.path).c_str());

  ProbeResult result;
  std::string commandLine = "\"" + (root / "program" / "shell_probe.exe").string() + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (CreateProcessA(NULL, &commandLine[0], NULL, NULL, FALSE, 0, NULL,
                     (root / "current").string().c_str(), &startup, &process)) {
    if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0)
      TerminateProcess(process.hProcess, 99);
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  SetEnvironmentVariableA("PATH", ownPath);
  std::istringstream lines(ReadWholeFile(root / "program" / "probe-report.txt"));
  for (std::string line; std::getline(lines, line);) {
    size_t equals = line.find('=');
    if (equals != std::string::npos) result.report[line.substr(0, equals)] = line.substr(equals + 1);
  }
  result.journal = ReadWholeFile(journal);
  result.libraryFrom = FolderHolding(root, result.report["library_path"], "ZELDRVR.DLL");
  result.helperFrom = FolderHolding(root, result.report["helper_path"], "ZELHELP.DLL");
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return result;
}

// The probe's report and the driver's journal, for a failure's message.
std::string Shown(const ProbeResult &got) {
  std::string all;
  for (const auto &entry : got.report) all += "\n  " + entry.first + "=" + entry.second;
  return "probe report:" + all + "\njournal:\n" + got.journal;
}

struct BindingRow {
  const char *reason;
  DriverFile file;
  Placement placement;
  int cardInUse;        // scripted answer of Zel_CardInUse; -1: the sim's default 0
  const char *boxText;  // the binding's message box; nullptr: none
  int bound;
  int libraryHeld;      // after binding
  const char *entries;  // per entry point in binding order: 1 bound, 0 null
  bool runReachesDriver;  // Test > Driver called the driver
  bool cardInUseAsked;    // shutdown called Zel_CardInUse
  bool released;          // shutdown released the library
};

const char LoadFailure[] = "Could Not Load ZELDRVR.DLL";
const char BindFailure[] = "Could Not Initialise ZELDRVR.DLL";

TEST(DriverBinding, OutcomesAndShutdown) {
  static const BindingRow rows[] = {
      {"all twelve bound; card not in use at shutdown", SimDriver, BesideProgram, -1,
       nullptr, 1, 1, "111111111111", true, true, true},
      {"all twelve bound; card in use at shutdown", SimDriver, BesideProgram, 1,
       nullptr, 1, 1, "111111111111", true, true, false},
      {"no library", NoFile, BesideProgram, -1,
       LoadFailure, 0, 0, "000000000000", false, false, false},
      {"a file named ZELDRVR.DLL that is no library", Garbage, BesideProgram, -1,
       LoadFailure, 0, 0, "000000000000", false, false, false},
      {"a library only in the current directory is not loaded", SimDriver,
       InCurrentDirectory, -1, LoadFailure, 0, 0, "000000000000", false, false, false},
      {"lacking Zel_Init: nothing else looked up, no call at shutdown", NoZelInit,
       BesideProgram, -1, BindFailure, 0, 1, "000000000000", false, false, false},
      {"stdcall-decorated names only: the bare names are not found", DecoratedNames,
       BesideProgram, -1, BindFailure, 0, 1, "000000000000", false, false, false},
      {"lacking only Zel_ValToByte, which is never called", NoZelValToByte,
       BesideProgram, -1, BindFailure, 0, 1, "111110000000", false, false, false},
      {"lacking only Zel_PowerOff: eleven bound, card not in use", NoZelPowerOff,
       BesideProgram, -1, BindFailure, 0, 1, "111111111110", false, true, true},
      {"lacking only Zel_PowerOff: eleven bound, card in use", NoZelPowerOff,
       BesideProgram, 1, BindFailure, 0, 1, "111111111110", false, true, false},
  };
  for (const BindingRow &row : rows) {
    SCOPED_TRACE(row.reason);
    ProbeSetup setup = {{}, {}, nullptr, row.cardInUse};
    setup.drivers[row.placement == BesideProgram ? ProgramFolder : CurrentFolder] = row.file;
    ProbeResult got = RunProbe(setup);
    auto &report = got.report;
    SCOPED_TRACE(Shown(got));

    EXPECT_EQ(0u, got.exitCode);
    EXPECT_EQ("1", report["created"]);
    EXPECT_EQ("ZEL DLL Test Program", report["title"]);
    EXPECT_EQ(row.boxText ? "1" : "0", report["boxes"]);
    if (row.boxText) {
      EXPECT_EQ(row.boxText, report["box_text"]);
      EXPECT_EQ("Test ZEL DLL ERROR", report["box_caption"]);
      EXPECT_EQ("exclamation", report["box_icon"]);
      EXPECT_EQ("1", report["box_buttons"]) << "only the OK button";
      EXPECT_EQ("1", report["box_owner_is_main_window"]);
      EXPECT_TRUE(std::stoul(report["box_error_mode"]) & SEM_NOOPENFILEERRORBOX)
          << "no system box for a missing file while binding";
    }
    EXPECT_EQ("1", report["error_mode_restored"]);
    EXPECT_EQ(std::to_string(row.bound), report["bound"]);
    EXPECT_EQ(std::to_string(!row.bound), report["driver_item_grayed"]);
    EXPECT_EQ(std::to_string(row.libraryHeld), report["library"]);
    EXPECT_EQ(std::to_string(row.libraryHeld), report["loaded"]);
    EXPECT_EQ(std::to_string(row.libraryHeld), report["library_beside_probe"]);
    EXPECT_EQ(row.entries, report["entries"]);

    bool runCalled = got.journal.find("Zel_Connect") != std::string::npos;
    bool asked = got.journal.find("Zel_CardInUse") != std::string::npos;
    bool freed = got.journal.find("unloaded FreeLibrary") != std::string::npos;
    EXPECT_EQ(row.runReachesDriver, runCalled) << "Test > Driver reaching the driver";
    EXPECT_EQ(row.cardInUseAsked, asked) << "Zel_CardInUse asked at shutdown";
    EXPECT_EQ(row.released, freed) << "library released by FreeLibrary";
    EXPECT_EQ(std::to_string(row.libraryHeld && !row.released),
              report["loaded_after_destroy"]);
    EXPECT_EQ("0", report["quit_code"]);
  }
}

// Where the library search finds the driver, and the libraries the driver
// imports itself: the program's folder, then PATH folders in order (the
// system folders come between; tests/target/driver/system_folders_test.py
// covers them in a prefix of its own), never the current directory.
struct FolderRow {
  const char *reason;
  ProbeSetup setup;
  const char *boxText;      // nullptr: bound, no box
  const char *libraryFrom;  // the folder whose ZELDRVR.DLL was bound, or "none"
  const char *helperFrom;   // the folder whose ZELHELP.DLL was loaded, or "none"
  const char *notOnWine;    // why Wine cannot show this row; nullptr: it can
};

bool RunningOnWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

TEST(DriverBinding, FoldersSearched) {
  const DriverFile no = NoFile, sim = SimDriver, helped = WithHelper;
  // Folders in order: program, current, path1, path2.
  const FolderRow rows[] = {
      {"a driver only in a folder on PATH is loaded",
       {{no, no, sim, no}, {}, "{path1}", -1}, nullptr, "path1", "none", nullptr},
      {"the first PATH folder that holds it wins",
       {{no, no, sim, sim}, {}, "{path2};{path1}", -1}, nullptr, "path2", "none", nullptr},
      {"the program's folder comes before PATH",
       {{sim, no, sim, no}, {}, "{path1}", -1}, nullptr, "program", "none", nullptr},
      {"a copy in the current folder and one on PATH: the PATH one",
       {{no, sim, sim, no}, {}, "{path1}", -1}, nullptr, "path1", "none", nullptr},
      {"a copy only in the current folder is not loaded",
       {{no, sim, no, no}, {}, "{path1}", -1}, LoadFailure, "none", "none", nullptr},
      {"nor through a relative PATH entry",
       {{no, sim, no, no}, {}, ".;.\\;;{path1}", -1}, LoadFailure, "none", "none", nullptr},
      {"the current folder on PATH by its full path is searched like any",
       {{no, sim, no, no}, {}, "{current}", -1}, nullptr, "current", "none", nullptr},
      {"empty, relative and over-long entries skipped, a quoted one read",
       {{no, no, no, sim}, {}, ";.;{long};\"{path2}\"", -1}, nullptr, "path2", "none", nullptr},
      {"a first copy that does not load fails; the search does not go on",
       {{no, no, Garbage, sim}, {}, "{path1};{path2}", -1}, LoadFailure, "none", "none", nullptr},
      {"beside the program, its helper library only on PATH: loads",
       {{helped, no, no, no}, {false, false, true, false}, "{path1}", -1}, nullptr, "program",
       "path1", nullptr},
      {"its helper library nowhere: not loaded",
       {{helped, no, no, no}, {}, "{path1}", -1}, LoadFailure, "none", "none", nullptr},
      {"its helper library only in the current folder: not loaded",
       {{helped, no, no, no}, {false, true, false, false}, "{path1}", -1}, LoadFailure, "none",
       "none",
       "Wine (8.0) takes an empty dll directory for none set, so SetDllDirectoryA(\"\") "
       "leaves the current folder in the search for a library's own imports"},
      {"the driver's own folder is searched first for its helper",
       {{no, no, no, helped}, {true, false, true, true}, "{path1};{path2}", -1}, nullptr,
       "path2", "path2", nullptr},
  };
  for (const FolderRow &row : rows) {
    SCOPED_TRACE(row.reason);
    if (row.notOnWine && RunningOnWine()) {
      std::printf("row not run: %s\n  %s\n", row.reason, row.notOnWine);
      continue;
    }
    ProbeResult got = RunProbe(row.setup);
    SCOPED_TRACE(Shown(got));
    EXPECT_EQ(0u, got.exitCode);
    EXPECT_EQ(row.boxText ? "1" : "0", got.report["boxes"]);
    if (row.boxText) {
      EXPECT_EQ(row.boxText, got.report["box_text"]);
    }
    EXPECT_EQ(row.boxText ? "0" : "1", got.report["bound"]);
    EXPECT_EQ(row.libraryFrom, got.libraryFrom) << "the driver bound";
    EXPECT_EQ(row.helperFrom, got.helperFrom) << "the helper library loaded";
    bool anyLoaded = std::string(row.libraryFrom) != "none";
    EXPECT_EQ(anyLoaded, got.journal.find("Zel_Connect") != std::string::npos)
        << "only a bound driver is run";
    if (!anyLoaded) {
      EXPECT_EQ("", got.journal) << "no copy of the sim was ever loaded";
    }
  }
}

}  // namespace
