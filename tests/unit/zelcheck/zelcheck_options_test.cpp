// zelcheck's command line: every option, its value forms and its errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check_options.h"
#include "decimal_number.h"
#include "shell/command_line.h"

namespace {

// The address is quoted so that an empty text that was given (addr="") differs from none at all
// (addr=-). Trace, until-fail and write appear only when set, which keeps most rows short. The
// timeout is held in milliseconds and shown in seconds: 1500 with three decimals reads 1.5.
// Options not printed here are checked by the later tests.
std::string Show(const CheckOptions &o) {
  return std::string("addr=") + (o.HasAddress ? "\"" + o.AddressText + "\"" : "-") +
         " dll=" + o.DriverPath + " expect=" + o.ExpectPath +
         " repeat=" + std::to_string(o.RepeatCount) + " json=" + (o.Json ? "1" : "0") +
         (o.Trace ? " trace" : "") + (o.UntilFail ? " until-fail" : "") +
         (o.WriteExpectPath.empty() ? "" : " write=" + o.WriteExpectPath) +
         " timeout=" + DecimalText(o.TimeoutMilliseconds, 3);
}

// The brackets keep word limits visible in a failure message: {"--addr", ""} becomes [--addr][],
// where plain spaces would hide the empty word.
std::string Join(const std::vector<std::string> &words) {
  std::string text;
  for (const std::string &w : words) text += "[" + w + "]";
  return text;
}

// Show() of options that no argument has changed. A new default in CheckOptions must be repeated
// here, and in the rows that spell out the other fields.
const char Defaults[] = "addr=- dll= expect= repeat=1 json=0 timeout=30";

struct OptionsCase {
  std::vector<std::string> Arguments;
  OptionsOutcome Outcome;
  std::string Options;  // Show() after the parse; the marker when not run
  // Searched for inside the message, so a row quotes only the part it is about. The later tests
  // compare whole messages.
  std::string Error;    // part of the message, when bad
  const char *Reason;
};

TEST(CheckOptions, ParsesEachOptionAndRefusesBadOnes) {
  // Show() of the values the loop below puts into options before each parse; the two must be
  // changed together. A bad, help or version outcome has to leave the caller's options as they
  // were, so those rows expect this text.
  static const char Marker[] = "addr=\"9\" dll=m.dll expect=m.txt repeat=7 json=1 timeout=9";
  // Two rows settle the order of help and errors: "--repeat 0 -h" is bad because the faulty value
  // comes first, while "--json /?" is help. The row with "--addr --json" shows that a value is
  // taken without a look at its dashes, so json stays 0 there.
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
      {{"--timeout", "86401"}, OptionsBad, Marker, "--timeout needs a number of seconds from 0 to "
       "86400 with up to three decimals, not \"86401\"", "too long"},
      {{"--timeout", "86400.001"}, OptionsBad, Marker, "not \"86400.001\"", "a millisecond too long"},
      {{"--timeout", "1.5"}, OptionsRun, "addr=- dll= expect= repeat=1 json=0 timeout=1.5", "",
       "a second and a half"},
      {{"--timeout", "0.001"}, OptionsRun, "addr=- dll= expect= repeat=1 json=0 timeout=0.001", "",
       "the shortest: a millisecond"},
      {{"--timeout", "0.5000"}, OptionsBad, Marker, "not \"0.5000\"", "four decimals"},
      {{"--timeout", ".5"}, OptionsBad, Marker, "not \".5\"", "no digit before the point"},
      {{"--timeout", "5."}, OptionsBad, Marker, "not \"5.\"", "no digit after the point"},
      {{"--timeout", "0,5"}, OptionsBad, Marker, "not \"0,5\"", "a comma is no point"},
      {{"--timeout", "1e3"}, OptionsBad, Marker, "not \"1e3\"", "no exponent"},
      {{"--timeout", "-1"}, OptionsBad, Marker, "not \"-1\"", "negative"},
      {{"--timeout="}, OptionsBad, Marker, "--timeout needs a non-empty value", "empty"},
      {{"--trace=1"}, OptionsBad, Marker, "--trace takes no value", "a flag"},
      {{"--write-expect"}, OptionsBad, Marker, "--write-expect needs a value", "value missing"},
  };
  for (const OptionsCase &c : cases) {
    CheckOptions options;
    // Each value set here differs from its default. A parse that runs must replace them all, since
    // the row with no arguments expects Defaults and not these, and a parse that does not run must
    // touch none of them.
    options.HasAddress = true;
    options.AddressText = "9";
    options.DriverPath = "m.dll";
    options.ExpectPath = "m.txt";
    options.RepeatCount = 7;
    options.Json = true;
    // 9000 milliseconds, which Show() prints as the timeout=9 of Marker.
    options.TimeoutMilliseconds = 9000;
    std::string error;
    OptionsOutcome outcome = ParseCheckOptions(c.Arguments, options, error);
    std::string row = std::string(c.Reason) + ": " + Join(c.Arguments);
    EXPECT_EQ(c.Outcome, outcome) << row;
    EXPECT_EQ(c.Options, Show(options)) << row;
    // The message is looked at only when the row is bad. An empty Error would be found in any
    // string, so a bad row needs some text there to check anything.
    if (c.Outcome == OptionsBad) {
      EXPECT_NE(std::string::npos, error.find(c.Error)) << row << "\n  error: " << error;
    }
  }
}

// An address text and the whole note expected for it; an empty Note means the text is read as one
// would expect and needs no remark.
struct NoteCase {
  const char *Text;
  const char *Note;
  const char *Reason;
};

TEST(CheckOptions, NotesAnAddressTextZeltestReadsUnusually) {
  // The text fills the four hex positions from the left, and what is missing counts 0. "D4" gives
  // D400; in "dZ" the d gives D, Z counts 0 and two positions are empty, so D000. Of "C8G0x" only
  // C8G0 is read and G counts 0, which gives C800; the x is past the fourth position and is not
  // mentioned. Several remarks in one note are joined with a semicolon.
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
  // The note receives both the text and the address HexAddressOf reads from it, so each row ties
  // the two functions together.
  for (const NoteCase &c : cases)
    EXPECT_EQ(c.Note, AddressTextNote(c.Text, HexAddressOf(c.Text))) << c.Reason;
}

TEST(CheckOptions, NoContractLeavesOnlyTheStackCheck) {
  const struct {
    std::vector<std::string> Arguments;
    OptionsOutcome Outcome;
    // True unless --no-contract is given. The bad row expects true as well, because a refused
    // parse leaves the fresh options at their defaults.
    bool CheckContract;
    // The whole message; an empty one requires that error stays empty after a parse that runs.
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
  // "at card.scn" is one element of the argument list, so its space belongs to the path and
  // nothing splits it. The bad rows expect an empty path, the default of the fresh options made
  // for each row.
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

// Shows the given fields beside what RunsToMake and RunsRepeat derive from them. A negative
// SlowMicroseconds stands for not given, since --slow 0 is a valid limit. Unit is 0 when not
// given, and AllUnits prints as "all".
std::string ShowRuns(const CheckOptions &o) {
  return "repeat=" + std::to_string(o.RepeatCount) +
         " duration=" + std::to_string(o.DurationSeconds) +
         " slow=" + (o.SlowMicroseconds < 0 ? std::string("-") : std::to_string(o.SlowMicroseconds)) +
         " unit=" + (o.Unit == AllUnits ? std::string("all") : std::to_string(o.Unit)) +
         " runs=" + std::to_string(RunsToMake(o)) + (RunsRepeat(o) ? " repeat" : "");
}

TEST(CheckOptions, DurationSlowAndUnit) {
  // With a duration the number of runs is 0, as time and not a count ends it. --until-fail alone
  // leaves RepeatCount at 1 but makes up to 10000 runs, the largest count --repeat takes. The
  // longest duration is 168 * 3600 = 604800 seconds, reachable as 168h or 604800s. --slow turns
  // milliseconds into microseconds: 0.5 gives 500, and 86400000 gives 86400000000, which does not
  // fit in 32 bits.
  const struct {
    std::vector<std::string> Arguments;
    OptionsOutcome Outcome;
    const char *Options;  // ShowRuns() after a parse that runs
    // --duration with --repeat gives the same message in either order, so the clash must not
    // depend on which of the two is read first.
    const char *Error;    // the whole message, when bad
  } cases[] = {
      {{}, OptionsRun, "repeat=1 duration=0 slow=- unit=0 runs=1", ""},
      {{"--duration", "90s"}, OptionsRun, "repeat=1 duration=90 slow=- unit=0 runs=0 repeat", ""},
      {{"--duration=10m"}, OptionsRun, "repeat=1 duration=600 slow=- unit=0 runs=0 repeat", ""},
      {{"--duration", "2h", "--until-fail"}, OptionsRun,
       "repeat=1 duration=7200 slow=- unit=0 runs=0 repeat", ""},
      {{"--duration", "1s"}, OptionsRun, "repeat=1 duration=1 slow=- unit=0 runs=0 repeat", ""},
      {{"--duration", "168h"}, OptionsRun, "repeat=1 duration=604800 slow=- unit=0 runs=0 repeat",
       ""},
      {{"--duration", "604800s"}, OptionsRun,
       "repeat=1 duration=604800 slow=- unit=0 runs=0 repeat", ""},
      {{"--duration", "169h"}, OptionsBad, "",
       "--duration needs a whole number with s, m or h, from 1s to 168h, not \"169h\""},
      {{"--duration", "0s"}, OptionsBad, "",
       "--duration needs a whole number with s, m or h, from 1s to 168h, not \"0s\""},
      {{"--duration", "90"}, OptionsBad, "",
       "--duration needs a whole number with s, m or h, from 1s to 168h, not \"90\""},
      {{"--duration", "1.5h"}, OptionsBad, "",
       "--duration needs a whole number with s, m or h, from 1s to 168h, not \"1.5h\""},
      {{"--duration", "10M"}, OptionsBad, "",
       "--duration needs a whole number with s, m or h, from 1s to 168h, not \"10M\""},
      {{"--duration", "h"}, OptionsBad, "",
       "--duration needs a whole number with s, m or h, from 1s to 168h, not \"h\""},
      {{"--duration", "99999999999999h"}, OptionsBad, "",
       "--duration needs a whole number with s, m or h, from 1s to 168h, not \"99999999999999h\""},
      {{"--duration", "9s", "--repeat", "5"}, OptionsBad, "",
       "--duration and --repeat cannot be given together: a soak runs until its time is up"},
      {{"--repeat", "5", "--duration", "9s"}, OptionsBad, "",
       "--duration and --repeat cannot be given together: a soak runs until its time is up"},
      {{"--duration", "9s", "--record", "r.scn"}, OptionsBad, "",
       "--record keeps every run's calls, so it takes --repeat, not --duration"},
      {{"--until-fail"}, OptionsRun, "repeat=1 duration=0 slow=- unit=0 runs=10000 repeat", ""},
      {{"--slow", "250"}, OptionsRun, "repeat=1 duration=0 slow=250000 unit=0 runs=1", ""},
      {{"--slow", "0.5"}, OptionsRun, "repeat=1 duration=0 slow=500 unit=0 runs=1", ""},
      {{"--slow", "0"}, OptionsRun, "repeat=1 duration=0 slow=0 unit=0 runs=1", ""},
      {{"--slow", "86400000"}, OptionsRun, "repeat=1 duration=0 slow=86400000000 unit=0 runs=1", ""},
      {{"--slow", "86400000.001"}, OptionsBad, "",
       "--slow needs a number of milliseconds from 0 to 86400000 with up to three decimals, not "
       "\"86400000.001\""},
      {{"--slow", "-5"}, OptionsBad, "",
       "--slow needs a number of milliseconds from 0 to 86400000 with up to three decimals, not "
       "\"-5\""},
      {{"--slow", "fast"}, OptionsBad, "",
       "--slow needs a number of milliseconds from 0 to 86400000 with up to three decimals, not "
       "\"fast\""},
      {{"--unit", "7"}, OptionsRun, "repeat=1 duration=0 slow=- unit=7 runs=1", ""},
      {{"--unit", "1"}, OptionsRun, "repeat=1 duration=0 slow=- unit=1 runs=1", ""},
      {{"--unit=50"}, OptionsRun, "repeat=1 duration=0 slow=- unit=50 runs=1", ""},
      {{"--unit", "all", "--repeat", "3"}, OptionsRun, "repeat=3 duration=0 slow=- unit=all runs=3 repeat",
       ""},
      {{"--unit", "0"}, OptionsBad, "", "--unit needs a unit address from 1 to 50, or all, not \"0\""},
      {{"--unit", "51"}, OptionsBad, "", "--unit needs a unit address from 1 to 50, or all, not \"51\""},
      {{"--unit", "ALL"}, OptionsBad, "", "--unit needs a unit address from 1 to 50, or all, not \"ALL\""},
      {{"--unit", "3.0"}, OptionsBad, "", "--unit needs a unit address from 1 to 50, or all, not \"3.0\""},
      {{"--unit"}, OptionsBad, "", "--unit needs a value"},
  };
  for (const auto &c : cases) {
    CheckOptions options;
    std::string error;
    OptionsOutcome outcome = ParseCheckOptions(c.Arguments, options, error);
    EXPECT_EQ(c.Outcome, outcome) << Join(c.Arguments);
    EXPECT_EQ(c.Error, error) << Join(c.Arguments);
    // Rows that are refused hold an empty Options text, which ShowRuns() never returns, so only
    // those that run are compared.
    if (c.Outcome == OptionsRun) {
      EXPECT_EQ(c.Options, ShowRuns(options)) << Join(c.Arguments);
    }
  }
}

// One rule for every number: zeros before it are ignored, however many.
TEST(CheckOptions, LeadingZerosAreIgnoredInEveryNumber) {
  // The long rows of zeros would catch a limit placed on the length of the text instead of on the
  // digits that count. The zeros may also stand before a unit letter, as in 90s, or before a
  // decimal point, as in 0.5.
  const struct {
    std::vector<std::string> Arguments;
    const char *Options;  // ShowRuns() after the parse
  } cases[] = {
      {{"--repeat", "00001"}, "repeat=1 duration=0 slow=- unit=0 runs=1"},
      {{"--repeat", "000001"}, "repeat=1 duration=0 slow=- unit=0 runs=1"},
      {{"--repeat", "0000000000000000010000"}, "repeat=10000 duration=0 slow=- unit=0 runs=10000 repeat"},
      {{"--unit", "007"}, "repeat=1 duration=0 slow=- unit=7 runs=1"},
      {{"--duration", "00000000000000090s"}, "repeat=1 duration=90 slow=- unit=0 runs=0 repeat"},
      {{"--slow", "0000000000000.5"}, "repeat=1 duration=0 slow=500 unit=0 runs=1"},
  };
  for (const auto &c : cases) {
    CheckOptions options;
    std::string error;
    EXPECT_EQ(OptionsRun, ParseCheckOptions(c.Arguments, options, error))
        << Join(c.Arguments) << ": " << error;
    EXPECT_EQ(c.Options, ShowRuns(options)) << Join(c.Arguments);
  }
  // The timeout is not part of ShowRuns(), so it is checked by itself: 30.5 seconds are 30500
  // milliseconds.
  CheckOptions options;
  std::string error;
  EXPECT_EQ(OptionsRun, ParseCheckOptions({"--timeout", "0000000000000030.5"}, options, error));
  EXPECT_EQ(30500, options.TimeoutMilliseconds);
  // Ignoring leading zeros must not turn "000" into an empty text: it is still the number 0, below
  // the smallest count of 1. The message quotes it as typed, with all its zeros.
  EXPECT_EQ(OptionsBad, ParseCheckOptions({"--repeat", "000"}, options, error)) << "zero is zero";
  EXPECT_EQ("--repeat needs a whole number from 1 to 10000, not \"000\"", error);
}

TEST(CheckOptions, SeedGivesTheFillPatternsSeed) {
  const struct {
    std::vector<std::string> Arguments;
    OptionsOutcome Outcome;
    // Tells a seed of 0 that was asked for from no seed at all, as Seed is 0 in both cases.
    bool Given;
    uint32_t Seed;
    const char *Error;
  } cases[] = {
      {{}, OptionsRun, false, 0, ""},
      {{"--seed", "0"}, OptionsRun, true, 0, ""},
      {{"--seed=305419896"}, OptionsRun, true, 305419896u, ""},
      {{"--seed", "4294967295"}, OptionsRun, true, 4294967295u, ""},
      {{"--seed", "004294967295"}, OptionsRun, true, 4294967295u, ""},
      {{"--seed", "4294967296"}, OptionsBad, false, 0,
       "--seed needs a whole number from 0 to 4294967295, not \"4294967296\""},
      {{"--seed", "-1"}, OptionsBad, false, 0,
       "--seed needs a whole number from 0 to 4294967295, not \"-1\""},
      {{"--seed", "0x10"}, OptionsBad, false, 0,
       "--seed needs a whole number from 0 to 4294967295, not \"0x10\""},
      {{"--seed"}, OptionsBad, false, 0, "--seed needs a value"},
  };
  for (const auto &c : cases) {
    CheckOptions options;
    std::string error;
    EXPECT_EQ(c.Outcome, ParseCheckOptions(c.Arguments, options, error)) << Join(c.Arguments);
    EXPECT_EQ(c.Given, options.SeedGiven) << Join(c.Arguments);
    EXPECT_EQ(c.Seed, options.Seed) << Join(c.Arguments);
    EXPECT_EQ(c.Error, error) << Join(c.Arguments);
  }
}

// The parser and the usage come from one table: every option is in the
// synopsis and has a help line, and each one's errors name it, not another.
TEST(CheckOptions, EveryOptionIsInTheUsageAndNamedInItsErrors) {
  std::string usage = UsageText();
  std::vector<std::string> names = OptionNames();
  // A new option must raise this count. Without it, an option dropped from the list would go
  // unnoticed, since the loop only visits the names it is given.
  EXPECT_EQ(23u, names.size());
  for (const std::string &name : names) {
    // A flag is closed by a bracket at once, as in [--name], and an option with a value has a
    // space before the value. Asking for the opening bracket and one of these endings keeps a name
    // from being found inside a longer one.
    bool inSynopsis = usage.find("[" + name + "]") != std::string::npos ||
                      usage.find("[" + name + " ") != std::string::npos;
    EXPECT_TRUE(inSynopsis) << name;
    // A help line starts with two spaces and the name; the line break before them keeps a mention
    // in the middle of another option's text from counting.
    EXPECT_NE(std::string::npos, usage.find("\n  " + name + " ")) << name;
    // These two end a parse with outcomes of their own, OptionsHelp and OptionsVersion, so the
    // check on refused values leaves them out.
    if (name == "--help" || name == "--version") continue;
    CheckOptions options;
    std::string error;
    // Empty: a flag takes no value, a value option needs one (--addr takes
    // an empty text, so the word after it is stray).
    EXPECT_EQ(OptionsBad, ParseCheckOptions({name + "=", "x"}, options, error)) << name;
    // "--addr=" is accepted as an empty address, so the parse goes on to x and fails there. The
    // others already fail on their own word, and their message must begin with their name.
    if (name == "--addr")
      EXPECT_EQ("unexpected argument x", error);
    else
      EXPECT_EQ(0u, error.find(name + " ")) << name << ": " << error;
  }
}

struct DecimalCase {
  const char *Text;
  int Decimals;
  bool Good;
  // The number times ten to the power of Decimals, which keeps fractions exact in an integer:
  // "1.25" with 3 decimals is 1250.
  long long Scaled;
  // Not always the text that was read: zeros at either end that carry no value are dropped, so
  // "1.250" comes back as "1.25" and "007" as "7".
  const char *Shown;  // DecimalText of Scaled
};

TEST(DecimalNumber, ReadAndWrittenBack) {
  // More decimals than allowed are refused, not rounded: "0.0001" with 3 decimals fails. Twelve
  // digits are accepted and thirteen are not, although the limit passed in the loop would allow
  // the larger number.
  const DecimalCase cases[] = {
      {"0", 3, true, 0, "0"},
      {"0.5", 3, true, 500, "0.5"},
      {"30", 3, true, 30000, "30"},
      {"1.25", 3, true, 1250, "1.25"},
      {"1.250", 3, true, 1250, "1.25"},
      {"0.001", 3, true, 1, "0.001"},
      {"007", 0, true, 7, "7"},
      {"999999999999", 0, true, 999999999999LL, "999999999999"},
      {"1000000000000", 0, false, 0, ""},  // thirteen digits
      {"0.0001", 3, false, 0, ""},
      {"1.", 3, false, 0, ""},
      {".1", 3, false, 0, ""},
      {"", 3, false, 0, ""},
      {"1.2.3", 3, false, 0, ""},
      {"+1", 3, false, 0, ""},
      {"1 ", 3, false, 0, ""},
      {"1.5", 0, false, 0, ""},
  };
  for (const DecimalCase &c : cases) {
    // No text can produce -1, because signs are refused, so finding it afterwards proves that
    // ReadDecimal wrote nothing.
    long long scaled = -1;
    // The limit of 2 to the power of 62 is far above each value in the table, so no row is refused
    // because of it.
    EXPECT_EQ(c.Good, ReadDecimal(c.Text, c.Decimals, 1LL << 62, scaled)) << c.Text;
    if (!c.Good) {
      EXPECT_EQ(-1, scaled) << c.Text << ": left alone when refused";
      // A refused text has no number to compare or write back.
      continue;
    }
    EXPECT_EQ(c.Scaled, scaled) << c.Text;
    EXPECT_EQ(c.Shown, DecimalText(scaled, c.Decimals)) << c.Text;
  }
  // The limit is given in scaled units and is itself allowed: with one decimal "2.5" is 25 and
  // passes a limit of 25, while "2.6" is 26 and does not.
  long long scaled = -1;
  EXPECT_TRUE(ReadDecimal("2.5", 1, 25, scaled)) << "the most allowed, exactly";
  EXPECT_FALSE(ReadDecimal("2.6", 1, 25, scaled)) << "one step past the most";
}

TEST(CheckOptions, JunitNamesTheReportAndLeakCheckCanBeLeftOut) {
  const struct {
    std::vector<std::string> Arguments;
    OptionsOutcome Outcome;
    const char *JunitPath;
    // Leak checking is on by default and only the bare --no-leak-check turns it off.
    // "--no-leak-check=0" is an error and not a way to say yes, so the value stays true there.
    bool CheckLeaks;
    const char *Error;
  } cases[] = {
      {{}, OptionsRun, "", true, ""},
      {{"--junit", "ci report.xml", "--repeat", "3"}, OptionsRun, "ci report.xml", true, ""},
      {{"--junit=C:\\out\\zel.xml", "--no-leak-check"}, OptionsRun, "C:\\out\\zel.xml", false, ""},
      {{"--junit", "a.xml", "--junit", "b.xml"}, OptionsRun, "b.xml", true, ""},  // the last wins
      {{"--junit"}, OptionsBad, "", true, "--junit needs a value"},
      {{"--junit="}, OptionsBad, "", true, "--junit needs a non-empty value"},
      {{"--no-leak-check=0"}, OptionsBad, "", true, "--no-leak-check takes no value"},
  };
  // Options are made anew for each row, so a path or a switched-off check cannot carry over into
  // the next one.
  for (const auto &c : cases) {
    CheckOptions options;
    std::string error;
    EXPECT_EQ(c.Outcome, ParseCheckOptions(c.Arguments, options, error)) << Join(c.Arguments);
    EXPECT_EQ(c.JunitPath, options.JunitPath) << Join(c.Arguments);
    EXPECT_EQ(c.CheckLeaks, options.CheckLeaks) << Join(c.Arguments);
    EXPECT_EQ(c.Error, error) << Join(c.Arguments);
  }
}

}  // namespace
