// Binding ZELDRVR.DLL at start-up, and releasing it at shutdown: each row
// runs the probe program in a fresh folder with the chosen library beside
// it (or in its current directory, or none), against the simulated driver.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

enum DriverFile {
  NoFile, Garbage, SimDriver, NoZelInit, NoZelValToByte, NoZelPowerOff, DecoratedNames
};
enum Placement { BesideProgram, InCurrentDirectory };

const char *DriverPath(DriverFile file) {
  switch (file) {
    case SimDriver: return ZEL_SIM_DRIVER_PATH;
    case NoZelInit: return ZEL_SIM_NO_ZEL_INIT_PATH;
    case NoZelValToByte: return ZEL_SIM_NO_ZEL_VALTOBYTE_PATH;
    case NoZelPowerOff: return ZEL_SIM_NO_ZEL_POWEROFF_PATH;
    case DecoratedNames: return ZEL_SIM_DECORATED_PATH;
    default: return nullptr;
  }
}

struct ProbeResult {
  DWORD exitCode = 0xFFFFFFFF;
  std::map<std::string, std::string> report;
  std::string journal;
};

std::string ReadWholeFile(const fs::path &path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs the probe from <folder>/program with <folder>/current as its current
// directory; cardInUse >= 0 scripts Zel_CardInUse's answer.
ProbeResult RunProbe(DriverFile file, Placement placement, int cardInUse) {
  static int runs;
  fs::path folder = fs::temp_directory_path() /
                    ("zelprobe-" + std::to_string(GetCurrentProcessId()) + "-" +
                     std::to_string(++runs));
  fs::remove_all(folder);
  fs::create_directories(folder / "program");
  fs::create_directories(folder / "current");
  fs::path program = folder / "program" / "shell_probe.exe";
  fs::copy_file(ZEL_PROBE_PATH, program);
  fs::path driver = (placement == BesideProgram ? folder / "program" : folder / "current") /
                    "ZELDRVR.DLL";
  if (file == Garbage)
    std::ofstream(driver, std::ios::binary) << "MZ but no library at all\r\n";
  else if (DriverPath(file))
    fs::copy_file(DriverPath(file), driver);

  fs::path journal = folder / "journal.txt";
  SetEnvironmentVariableA("ZELSIM_JOURNAL", journal.string().c_str());
  SetEnvironmentVariableA("ZELSIM", NULL);
  if (cardInUse >= 0) {
    fs::path scenario = folder / "card_in_use.scn";
    std::ofstream(scenario) << "card_in_use=" << cardInUse << "\n";
    SetEnvironmentVariableA("ZELSIM", scenario.string().c_str());
  }

  ProbeResult result;
  std::string commandLine = "\"" + program.string() + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (CreateProcessA(NULL, &commandLine[0], NULL, NULL, FALSE, 0, NULL,
                     (folder / "current").string().c_str(), &startup, &process)) {
    if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0)
      TerminateProcess(process.hProcess, 99);
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  std::istringstream lines(ReadWholeFile(folder / "program" / "probe-report.txt"));
  for (std::string line; std::getline(lines, line);) {
    size_t equals = line.find('=');
    if (equals != std::string::npos) result.report[line.substr(0, equals)] = line.substr(equals + 1);
  }
  result.journal = ReadWholeFile(journal);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return result;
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
    ProbeResult got = RunProbe(row.file, row.placement, row.cardInUse);
    auto &report = got.report;
    std::string all;
    for (const auto &entry : report) all += "\n  " + entry.first + "=" + entry.second;
    SCOPED_TRACE("probe report:" + all + "\njournal:\n" + got.journal);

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

}  // namespace
