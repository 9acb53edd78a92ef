// Fuzz target: the sim's scenario reader (ParseScenario, CheckScenario and
// zelscn check's listing). Input: the text of a scenario file.
//
// Checked on every input:
// - the sim's reading and check mode agree: a text is read exactly when
//   check mode refuses nothing, and the sim's refusal is check mode's
//   first (which may add a suggestion);
// - a text that is read lists as key=value lines that read back as a card
//   answering alike in every run: the same keys, the same address answers,
//   the same numeric sets.
// A failure prints the input's listing and what differed, then aborts, so
// libFuzzer keeps the input. The run's -timeout= and -rss_limit_mb= (CMake)
// catch a reader whose time or memory grows faster than its input.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "same_scenario.h"
#include "scenario.h"

namespace {

[[noreturn]] void Fail(const char *what, const std::string &detail) {
  fprintf(stderr, "scenario fuzz: %s\n%s\n", what, detail.c_str());
  abort();
}

std::string Listing(const SimScenario &s) {
  std::string text;
  for (const auto &entry : ScenarioKeyValues(s))
    if (entry.second.compare(0, 1, "(") != 0) text += entry.first + "=" + entry.second + "\n";
  return text;
}

// The card of the run answers are at, as one scenario without runs: its
// keys, every address answer so far and script's numeric sets.
SimScenario CardOfRun(const SimScenario &script, const SimRunAnswers &answers) {
  SimScenario card = *answers.Card;
  card.Addresses = answers.Addresses;
  card.NumericSets = script.NumericSets;
  card.RunNumbers.clear();
  card.RunCards.clear();
  return card;
}

int LastRun(const SimScenario &s) { return s.RunNumbers.empty() ? 1 : s.RunNumbers.back(); }

// Every run of a and b, up to the first after the last either names,
// answers alike.
void CheckSameRuns(const SimScenario &a, const SimScenario &b, const std::string &listing) {
  SimRunAnswers x, y;
  StartRuns(a, x);
  StartRuns(b, y);
  for (int run = 1; run <= std::max(LastRun(a), LastRun(b)) + 1; ++run) {
    AdvanceToRun(a, run, x);
    AdvanceToRun(b, run, y);
    if (!SameScenario(CardOfRun(a, x), CardOfRun(b, y)))
      Fail("the listing reads back as another card", "run " + std::to_string(run) +
                                                          "; listing:\n" + listing);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  SimScenario read;
  std::string error;
  bool good = ParseScenario(text, "f.scn", read, error);
  SimScenarioCheck check = CheckScenario(text, "f.scn");
  if (good != (check.RefusalCount == 0))
    Fail("reading and check mode disagree", good ? check.Refusals.front() : error);
  if (check.Refusals.size() > size_t(SimMaxRefusalsShown) ||
      check.Refusals.size() > check.RefusalCount)
    Fail("check mode kept too many refusals", std::to_string(check.Refusals.size()));
  if (!good) {
    if (check.Refusals.front().compare(0, error.size(), error) != 0)
      Fail("the sim's refusal is not check mode's first", error + "\n" + check.Refusals.front());
    return 0;
  }
  std::string listing = Listing(read);
  SimScenario listed;
  if (!ParseScenario(listing, "listed.scn", listed, error))
    Fail("the listing is refused", error + "\nlisting:\n" + listing);
  CheckSameRuns(read, listed, listing);
  return 0;
}
