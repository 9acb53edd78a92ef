// What the card answers in the run under way: the plain keys of the last
// run card begun, and the address answers of every run so far (a run card
// holds only those its run changes).
#include "scenario.h"

void StartRuns(const SimScenario &script, SimRunAnswers &answers) {
  answers.Card = &script;
  answers.Addresses = script.Addresses;
  answers.NextCard = 0;
}

void AdvanceToRun(const SimScenario &script, int run, SimRunAnswers &answers) {
  while (answers.NextCard < script.RunCards.size() &&
         script.RunNumbers[answers.NextCard] <= run) {
    const SimScenario &card = script.RunCards[answers.NextCard++];
    answers.Card = &card;
    for (const auto &changed : card.Addresses) answers.Addresses[changed.first] = changed.second;
  }
}

const SimAddressAnswer *AddressAnswerOf(const SimRunAnswers &answers, uint16_t address) {
  auto found = answers.Addresses.find(address);
  return found == answers.Addresses.end() ? nullptr : &found->second;
}
