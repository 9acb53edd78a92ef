// Numbers with a fixed count of decimals, held as whole numbers of the
// smallest step (milliseconds of a timeout in seconds, microseconds of a
// threshold in milliseconds): read from an option, written in a report.
#ifndef ZELCHECK_DECIMAL_NUMBER_H
#define ZELCHECK_DECIMAL_NUMBER_H

#include <string>

// Returns true with scaled set to text times 10^decimals when text is
// digits, optionally followed by '.' and 1 to decimals digits ("0.5",
// "12", "1.250"), and the result is at most most. No sign, no exponent.
bool ReadDecimal(const std::string &text, int decimals, long long most, long long &scaled);

// Returns scaled / 10^decimals with the decimals it needs and no more:
// 500 with 3 decimals is "0.5", 30000 is "30", 1250 is "1.25".
// Requires scaled >= 0 and decimals from 0 to 6.
std::string DecimalText(long long scaled, int decimals);

#endif
