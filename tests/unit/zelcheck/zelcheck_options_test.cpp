// zelcheck's command line: every option, its value forms and its errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check_options.h"
#include "shell/command_line.h"

namespace {

std::string Show(const CheckOptions &o) {
  return std::string("addr=") + (o.HasAddress ? "\"" + o.AddressText + "\"" : "-") +
         " dll=" + o.DriverPath + " expect=" + o.ExpectPath +
         " repeat=" + std::to_string(o.RepeatCount) + " json=" + (o.Json ? "1" : "0") +
         (o.Trace ? " trace" : "") + (o.UntilFail ? " until-fail" : "") +
         (o.WriteExpectPath.empty() ? "" : " write=" + o.WriteExpectPath) +
         " timeout=" + std::to_string(o.TimeoutSeconds);
}

std::string Join(const std::vector<std::string> &words) {
  std::string text;
  for (const std::string &w : words) text += "[" + w + "]";
  return text;
}

const char Defaults[] = "addr=- dll= expect= repeat=1 json=0 timeout=30";

struct OptionsCase {
  std::vector<std::string> Arguments;
  OptionsOutcome Outcome;
  std::string Options;  // Show() after the parse; the marker when not run
  std::string Error;    // part of the message, when bad
  const char *Reason;
};

TEST(CheckOptions, ParsesEachOptionAndRefusesBadOnes) {
  static const char Marker[] = "addr=\"9\" dll=m.dll expect=m.txt repeat=7 json=1 timeout=9";
  const OptionsCase cases[] = {
      {{}, OptionsRun, Defaults, "", "nothing given: defaults"},
      {{"--addr", "D4"}, OptionsRun, "addr=\"D4\" dll= expect= repeat=1 json=0 timeout=30", "",
       "the text is kept for ParseHexAddress"},
      {{"--addr=C850"}, OptionsRun, "addr=\"C850\" dll= expect= repeat=1 json=0 timeout=30", "",
       "inline value"},
      {{"--addr", ""}, OptionsRun, "addr=\"\" dll= expect= repeat=1 json=0 timeout=30", "",
       "an empty text is given (it reads as 0, like addr)"},
      {{"--addr", "--json"}, OptionsRun, "addr=\"--json\" dll= expect= repeat=1 json=0 timeout=30", "",
       "the next argument is the value, whatever it is"},
      {{"--addr", "1", "--addr", "2"}, OptionsRun, "addr=\"2\" dll= expect= repeat=1 json=0 timeout=30", "",
       "the last one wins"},
      {{"--dll", "d\\ZELDRVR.DLL", "--expect", "t.txt", "--repeat", "25", "--json"}, OptionsRun,
       "addr=- dll=d\\ZELDRVR.DLL expect=t.txt repeat=25 json=1 timeout=30", "", "all together"},
      {{"--repeat=10000"}, OptionsRun, "addr=- dll= expect= repeat=10000 json=0 timeout=30", "",
       "the largest count"},
      {{"--repeat", "1"}, OptionsRun, Defaults, "", "the smallest count"},
      {{"--repeat", "10001"}, OptionsBad, Marker, "--repeat needs a whole number", "too many"},
      {{"--repeat", "0"}, OptionsBad, Marker, "--repeat needs a whole number", "zero runs"},
      {{"--repeat", "-1"}, OptionsBad, Marker, "not \"-1\"", "negative"},
      {{"--repeat", "2x"}, OptionsBad, Marker, "not \"2x\"", "trailing garbage"},
      {{"--repeat", "+3"}, OptionsBad, Marker, "not \"+3\"", "a sign is not a digit"},
      {{"--repeat", "99999999999"}, OptionsBad, Marker, "--repeat", "would overflow"},
      {{"--repeat="}, OptionsBad, Marker, "--repeat needs a non-empty value", "empty"},
      {{"--dll"}, OptionsBad, Marker, "--dll needs a value", "value missing at the end"},
      {{"--dll="}, OptionsBad, Marker, "--dll needs a non-empty value", "empty path"},
      {{"--expect", ""}, OptionsBad, Marker, "--expect needs a non-empty value", "empty file"},
      {{"--json=yes"}, OptionsBad, Marker, "--json takes no value", "a flag"},
      {{"--verbose"}, OptionsBad, Marker, "unknown option --verbose", "unknown"},
      {{"--Json"}, OptionsBad, Marker, "unknown option --Json", "names are exact"},
      {{"ZELDRVR.DLL"}, OptionsBad, Marker, "unexpected argument ZELDRVR.DLL",
       "no positional arguments"},
      {{"--json", "--bogus"}, OptionsBad, Marker, "--bogus", "a bad word after good ones"},
      {{"--help"}, OptionsHelp, Marker, "", "help"},
      {{"--repeat", "0", "-h"}, OptionsBad, Marker, "--repeat", "the first problem wins"},
      {{"--json", "/?"}, OptionsHelp, Marker, "", "help after an option"},
      {{"--version"}, OptionsVersion, Marker, "", "version"},
      {{"--trace", "--until-fail", "--write-expect", "w.txt", "--timeout", "0"}, OptionsRun,
       "addr=- dll= expect= repeat=1 json=0 trace until-fail write=w.txt timeout=0", "",
       "trace, until-fail, write-expect, and a timeout of 0 (wait for ever)"},
      {{"--timeout=86400"}, OptionsRun, "addr=- dll= expect= repeat=1 json=0 timeout=86400", "",
       "the longest timeout, a day"},
      {{"--timeout", "86401"}, OptionsBad, Marker, "--timeout needs a whole number", "too long"},
      {{"--timeout", "1.5"}, OptionsBad, Marker, "not \"1.5\"", "whole seconds only"},
      {{"--timeout", "-1"}, OptionsBad, Marker, "not \"-1\"", "negative"},
      {{"--timeout="}, OptionsBad, Marker, "--timeout needs a non-empty value", "empty"},
      {{"--trace=1"}, OptionsBad, Marker, "--trace takes no value", "a flag"},
      {{"--write-expect"}, OptionsBad, Marker, "--write-expect needs a value", "value missing"},
  };
  for (const OptionsCase &c : cases) {
    CheckOptions options;
    options.HasAddress = true;
    options.AddressText = "9";
    options.DriverPath = "m.dll";
    options.ExpectPath = "m.txt";
    options.RepeatCount = 7;
    options.Json = true;
    options.TimeoutSeconds = 9;
    std::string error;
    OptionsOutcome outcome = ParseCheckOptions(c.Arguments, options, error);
    std::string row = std::string(c.Reason) + ": " + Join(c.Arguments);
    EXPECT_EQ(c.Outcome, outcome) << row;
    EXPECT_EQ(c.Options, Show(options)) << row;
    if (c.Outcome == OptionsBad) {
      EXPECT_NE(std::string::npos, error.find(c.Error)) << row << "\n  error: " << error;
    }
  }
}

struct NoteCase {
  const char *Text;
  const char *Note;
  const char *Reason;
};

TEST(CheckOptions, NotesAnAddressTextZeltestReadsUnusually) {
  const NoteCase cases[] = {
      {"C800", "", "four hex digits: nothing to say"},
      {"d4e0", "", "lower case is hex too"},
      {"D4", "--addr \"D4\": a text of fewer than four characters fills the high-order "
             "positions: the search starts at D400", "short"},
      {"C8001", "--addr \"C8001\": only its first four characters are read: the search starts "
                "at C800", "long"},
      {"dZ", "--addr \"dZ\": a text of fewer than four characters fills the high-order "
             "positions; 'Z' is not a hex digit and counts 0: the search starts at D000",
       "short, and a non-hex character"},
      {"C8G0x", "--addr \"C8G0x\": only its first four characters are read; 'G' is not a hex "
                "digit and counts 0: the search starts at C800",
       "a non-hex character past the fourth is not read, so not named"},
      {"", "--addr \"\": an empty text counts 0: the search starts at 0000", "empty"},
  };
  for (const NoteCase &c : cases)
    EXPECT_EQ(c.Note, AddressTextNote(c.Text, HexAddressOf(c.Text))) << c.Reason;
}

TEST(CheckOptions, NoContractLeavesOnlyTheStackCheck) {
  const struct {
    std::vector<std::string> Arguments;
    OptionsOutcome Outcome;
    bool CheckContract;
    const char *Error;
  } cases[] = {
      {{}, OptionsRun, true, ""},
      {{"--no-contract"}, OptionsRun, false, ""},
      {{"--json", "--no-contract", "--repeat", "2"}, OptionsRun, false, ""},
      {{"--no-contract=1"}, OptionsBad, true, "--no-contract takes no value"},
  };
  for (const auto &c : cases) {
    CheckOptions options;
    std::string error;
    EXPECT_EQ(c.Outcome, ParseCheckOptions(c.Arguments, options, error)) << Join(c.Arguments);
    EXPECT_EQ(c.CheckContract, options.CheckContract) << Join(c.Arguments);
    EXPECT_EQ(c.Error, error) << Join(c.Arguments);
  }
}

TEST(CheckOptions, RecordNamesTheScenarioToWrite) {
  const struct {
    std::vector<std::string> Arguments;
    OptionsOutcome Outcome;
    const char *RecordPath;
    const char *Error;
  } cases[] = {
      {{}, OptionsRun, "", ""},
      {{"--record", "at card.scn", "--repeat", "3"}, OptionsRun, "at card.scn", ""},
      {{"--record=C:\\rec.scn"}, OptionsRun, "C:\\rec.scn", ""},
      {{"--record", "a.scn", "--record", "b.scn"}, OptionsRun, "b.scn", ""},  // the last wins
      {{"--record"}, OptionsBad, "", "--record needs a value"},
      {{"--record="}, OptionsBad, "", "--record needs a non-empty value"},
  };
  for (const auto &c : cases) {
    CheckOptions options;
    std::string error;
    EXPECT_EQ(c.Outcome, ParseCheckOptions(c.Arguments, options, error)) << Join(c.Arguments);
    EXPECT_EQ(c.RecordPath, options.RecordPath) << Join(c.Arguments);
    EXPECT_EQ(c.Error, error) << Join(c.Arguments);
  }
}

}  // namespace
