// The sim's journal: one line per driver call, appended to the file named
// by ZELSIM_JOURNAL and written through at once, so a crash keeps it.
#ifndef ZEL_SIM_JOURNAL_H
#define ZEL_SIM_JOURNAL_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim_text.h"  // the field texts of a line

// Opens the journal named by ZELSIM_JOURNAL; without it, lines go nowhere.
void OpenJournal();
void CloseJournal();

// Appends line and the system's line end.
void WriteJournalLine(const std::string &line);

// Journals "error <message>" and writes the message to stderr, its control
// bytes as \xHH in both.
void ReportError(const std::string &message);

// Returns the value of an environment variable, "" when unset.
std::string EnvironmentValue(const char *name);

#endif
