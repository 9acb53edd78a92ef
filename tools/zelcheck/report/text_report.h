// The report for people: sections headed "== ...", the report lines as
// they stand, one per line (printed, and in JUnit's system-out, with their
// control bytes shown as \xNN: terminal_text.h).
#ifndef ZELCHECK_TEXT_REPORT_H
#define ZELCHECK_TEXT_REPORT_H

#include <string>

#include "check_report.h"

// The library and each entry point, found or missing with its near misses.
std::string BindingSection(const BindingReport &binding);

// The binding section of a library whose load never finished (a DllMain
// that hung or ended the process).
std::string UnfinishedLoadSection(const BindingReport &binding);

// Returns how the library was asked for: " (path as given)" or " (by name,
// current directory not searched)".
std::string LoadedAs(const BindingReport &binding);

// What follows the first run's sections (which the live output prints as
// the run goes): faults, the trace, the comparisons, the shutdown question
// and the result with the exit code. For a report whose binding failed
// only the result. With --unit all, report is the last unit's: its
// sections, then the shutdown and the result of every unit.
std::string ClosingSections(const CheckReport &report);

// The sections of one unit's runs after its first run's, without the
// shutdown and the result; with --unit all ending in the unit's own result.
std::string UnitSections(const CheckReport &report);

// "== report", with --unit naming the unit: "== report (unit 7)"; unit 0
// of --unit all is the first that search marks online once it found the
// card ("no unit online", "no card found" when there is none).
std::string ReportHeading(const CheckReport &report, const SearchRecord &search);

// The first run's search, unit table and report, as the live output prints
// them while the run goes.
std::string FirstRunSections(const CheckReport &report);

// The whole text report, as zelcheck prints it without --json (a part of
// it live): the binding, every unit's sections, the shutdown and result,
// control bytes shown as \xNN.
std::string WholeTextReport(const CheckReport &report);

// The heading of the search section, with the note on an unusual --addr.
std::string SearchHeading(const CheckReport &report);

// The start of an attempt's line ("  C800"), its handle ("  handle 1"),
// and its end ("  Zel_Init status 0" or "  no Zel_Init", with the newline).
std::string AttemptStart(uint16_t address);
std::string AttemptHandle(int16_t handle);
std::string AttemptEnd(const SearchAttempt &attempt);

// The unit table section as the search left it.
std::string UnitTableSection(const SearchRecord &search);

// The line that closes a report stopped early, with its newline.
std::string StoppedRunNote(const CheckReport &report);

// What stopped run 1 at a call: "Zel_Init has not returned", "Zel_Init
// raised an exception"; "" when no call stopped it.
std::string StoppedCallNote(const CheckReport &report);

// The remark on a Zel_CardInUse answer other than 0 and 1; "" for none.
std::string ShutdownNote(const ShutdownAnswer &answer);

// Returns "3 5-9 12" for the units 3, 5, 6, 7, 8, 9 and 12; "none" for none.
std::string UnitRanges(const std::vector<int> &units);

// Returns value as four upper-case hexadecimal digits.
std::string Hex4(unsigned value);

#endif
