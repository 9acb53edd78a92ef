// What the card answers in the run under way: the plain keys of the last
// run card begun, and the address answers of every run so far (a run card
// holds only those its run changes).
#include <cfloat>
#include <cstring>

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

uint32_t ReadingInRun(const SimScenario &s, uint32_t bits, int run, int unit) {
  bool finite = (bits & 0x7F800000u) != 0x7F800000u;
  if (!finite || (s.ValuesPerRun == 0 && s.ValuesPerUnit == 0)) return bits;
  float reading;
  std::memcpy(&reading, &bits, sizeof reading);
  double sum = static_cast<double>(reading) + static_cast<double>(s.ValuesPerRun) * (run - 1) +
               static_cast<double>(s.ValuesPerUnit) * unit;
  // Compared before the conversion, which would raise an overflow where the
  // caller left that exception unmasked (numeric_x87_control).
  if (sum > FLT_MAX) return 0x7F800000u;
  if (sum < -FLT_MAX) return 0xFF800000u;
  reading = static_cast<float>(sum);
  std::memcpy(&bits, &reading, sizeof bits);
  return bits;
}
