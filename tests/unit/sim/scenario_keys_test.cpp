// The one list of scenario keys, walked row by row: every key is read,
// changes the card, is listed by zelscn check's listing with a value that
// reads back as the same card, may or may not be given per run as its
// scope says, and is suggested for a one-letter slip.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "same_scenario.h"
#include "scenario.h"
#include "scenario_keys.h"

namespace {

// A value for every key of the list, other than its default.
struct KeyExample {
  SimKeyId Key;
  const char *Value;
};

const KeyExample Examples[] = {
    {SimKeyCardAddress, "D400"},
    {SimKeyInitStatus, "5"},
    {SimKeyInitStatusElsewhere, "7"},
    {SimKeyConnectFails, "C900,d000"},
    {SimKeyHandle, "9"},
    {SimKeyFailedHandle, "-9"},
    {SimKeyOnline, "3,7"},
    {SimKeyTxStatus, "5"},
    {SimKeyTxCommand, "AB"},
    {SimKeyTxLength, "12"},
    {SimKeyStream3Status, "2"},
    {SimKeyStream0Status, "3"},
    {SimKeyOtherStreamStatus, "4"},
    {SimKeyString, "text"},
    {SimKeyStringStatus, "6"},
    {SimKeyNumericStatus, "7"},
    {SimKeyValues, "2.5,0x7FC00000"},
    {SimKeySignals, "1,-1"},
    {SimKeyValuesPerRun, "0.25"},
    {SimKeyValuesPerUnit, "-100"},
    {SimKeyNumericX87Control, "0x37F"},
    {SimKeyVersion, "V 2"},
    {SimKeyCardInUse, "4660"},
    {SimKeyDelayMs, "0"},
    {SimKeyStopAfter, "40"},
    {SimKeyDeadStatus, "-3"},
    {SimKeyFaultWrite, "Zel_Tx.Command:80"},
    {SimKeyFaultRead, "Zel_DLLVersion.Version:96"},
    {SimKeyFaultState, "Zel_Test:ebx"},
    {SimKeyCrash, "Zel_Tx:2:write"},
    {SimKeyCrashAttach, "divide"},
    {SimKeyCrashDetach, "0xE0000001"},
    {SimKeyAttachFails, "1"},
    {SimKeyWritePast, "Zel_String:67,Zel_Numeric:4"},
    {SimKeyHang, "Zel_Init"},
    {SimKeyLeakHandles, "2"},
    {SimKeyLeakMemory, "65536"},
    {SimKeyLeakThreads, "1"},
    {SimKeyJoinedThreads, "3"},
    {SimKeyAttachX87Control, "1332"},
    {SimKeyAttachMxcsr, "9FC0"},
    {SimKeyChangeDirectory, "Zel_Init"},
    {SimKeySetsErrorMode, "Zel_Init"},
    {SimKeyDoubleFree, "Zel_PowerOff"},
    {SimKeyCloseTwice, "Zel_Disconnect"},
    {SimKeyHoldLock, "Zel_Connect"},
    {SimKeyExitsProcess, "Zel_Init"},
    {SimKeyMessageBox, "Zel_Init"},
    {SimKeyEntryDelay, "2000"},
    {SimKeyAddressHandle, "-5"},
    {SimKeyAddressInitStatus, "3"},
    {SimKeyAddressOnline, "clear:4"},
};

// The index of Zel_Numeric in the entry-point list.
int NumericEntry() {
  for (int entry = 0; entry < ZelEntryPointCount; ++entry)
    if (std::string(DriverEntryNames[entry]) == "Zel_Numeric") return entry;
  return 0;
}

// The key a file gives for row id: set 2 of a set, Zel_Numeric's of an
// entry point's, card address C900's of an address part.
std::string KeyOf(SimKeyId id) {
  switch (SimKeys[id].Family) {
    case SimKeyPlain: return SimKeyName(id);
    case SimKeySet: return SetKeyName(id, 2);
    case SimKeyEntry: return EntryKeyName(id, NumericEntry());
    case SimKeyAddress: return AddressKeyName(0xC900, id);
  }
  return "";
}

// The same key with one letter slipped: two neighbours of its row's name
// swapped, or, where they are the same letter, one left out.
std::string Slipped(const std::string &key, SimKeyId id) {
  std::string name = SimKeys[id].Family == SimKeySet ? SimKeyName(id) : key;
  size_t part = SimKeys[id].Family == SimKeyPlain || SimKeys[id].Family == SimKeySet
                    ? 0
                    : name.rfind('.') + 1;
  size_t at = part + (name.size() - part) / 2;
  if (name[at] != name[at - 1]) {
    std::swap(name[at], name[at - 1]);
  } else {
    name.erase(at, 1);
  }
  return name;
}

const char *ExampleOf(SimKeyId id) {
  for (const KeyExample &example : Examples)
    if (example.Key == id) return example.Value;
  return nullptr;
}

std::string Listing(const SimScenario &s) {
  std::string text;
  for (const auto &entry : ScenarioKeyValues(s))
    if (entry.second.compare(0, 1, "(") != 0) text += entry.first + "=" + entry.second + "\n";
  return text;
}

bool Listed(const SimScenario &s, const std::string &key) {
  for (const auto &entry : ScenarioKeyValues(s))
    if (entry.first == key) return true;
  return false;
}

TEST(ScenarioKeys, EveryRowHasOneExample) {
  std::set<int> seen;
  for (const KeyExample &example : Examples)
    EXPECT_TRUE(seen.insert(example.Key).second) << "two examples for " << SimKeyName(example.Key);
  for (int row = 0; row < SimKeyCount; ++row)
    EXPECT_TRUE(ExampleOf(SimKeyId(row))) << "no example for key row " << SimKeys[row].Name;
}

TEST(ScenarioKeys, EveryKeyIsReadListedAndSuggested) {
  for (int row = 0; row < SimKeyCount; ++row) {
    SimKeyId id = SimKeyId(row);
    const char *value = ExampleOf(id);
    if (!value) continue;  // EveryRowHasOneExample says so
    std::string key = KeyOf(id), line = key + "=" + value + "\n";

    SimScenarioCheck check = CheckScenario(line, "t.scn");
    ASSERT_EQ(0u, check.RefusalCount) << line << check.Refusals.front();
    EXPECT_FALSE(SameScenario(DefaultScenario(), check.Scenario)) << line << "changed nothing";
    EXPECT_EQ(std::vector<std::string>{key}, check.GivenKeys) << line;
    EXPECT_TRUE(Listed(check.Scenario, key)) << line << "not listed:\n" << Listing(check.Scenario);
    SimScenario listed;
    std::string error;
    EXPECT_TRUE(ParseScenario(Listing(check.Scenario), "listed.scn", listed, error)) << error;
    EXPECT_TRUE(SameScenario(check.Scenario, listed)) << line << "listed as\n"
                                                      << Listing(check.Scenario);

    std::string runKey = RunKeyName(2, key);
    SimScenarioCheck perRun = CheckScenario(runKey + "=" + value + "\n", "t.scn");
    if (SimKeys[id].Scope == SimKeyPerRun) {
      EXPECT_EQ(0u, perRun.RefusalCount) << runKey;
      EXPECT_TRUE(Listed(perRun.Scenario, runKey)) << runKey << " not listed:\n"
                                                   << Listing(perRun.Scenario);
    } else {
      ASSERT_EQ(1u, perRun.RefusalCount) << runKey;
      EXPECT_NE(std::string::npos, perRun.Refusals[0].find("holds for every run"))
          << perRun.Refusals[0];
    }

    std::string slip = Slipped(key, id);
    std::string meant = SimKeys[id].Family == SimKeySet ? SimKeyName(id) : key;
    EXPECT_EQ(meant, NearestKey(slip)) << "slip " << slip;
    EXPECT_EQ(RunKeyName(3, meant), NearestKey(RunKeyName(3, slip))) << "slip run.3." << slip;
  }
}

// A file that gives nothing still lists every plain, set and entry key.
TEST(ScenarioKeys, TheDefaultCardListsEveryKey) {
  std::set<std::string> listed;
  for (const auto &entry : ScenarioKeyValues(DefaultScenario())) listed.insert(entry.first);
  for (int row = 0; row < SimKeyCount; ++row) {
    SimKeyId id = SimKeyId(row);
    if (SimKeys[row].Family == SimKeyEntry) {
      for (int entry = 0; entry < ZelEntryPointCount; ++entry)
        EXPECT_TRUE(listed.count(EntryKeyName(id, entry))) << EntryKeyName(id, entry);
    } else if (SimKeys[row].Family != SimKeyAddress) {
      EXPECT_TRUE(listed.count(SimKeyName(id))) << SimKeyName(id);
    }
  }
}

}  // namespace
