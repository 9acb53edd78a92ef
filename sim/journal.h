// The sim's journal: one line per driver call, appended to the file named
// by ZELSIM_JOURNAL and written through at once, so a crash keeps it.
#ifndef ZEL_SIM_JOURNAL_H
#define ZEL_SIM_JOURNAL_H

#include <cstddef>
#include <cstdint>
#include <string>

// Opens the journal named by ZELSIM_JOURNAL; without it, lines go nowhere.
void OpenJournal();
void CloseJournal();

// Appends line and a newline.
void WriteJournalLine(const std::string &line);

// Journals "error <message>" and writes the message to stderr.
void ReportError(const std::string &message);

// Returns the value of an environment variable, "" when unset.
std::string EnvironmentValue(const char *name);

// Field texts, each with its leading blank: " Name=-1", " Name=C800",
// " Name=1,0,1", " Name[3]="AB\x00"" (exactly count bytes), and
// " Name="text"" for a zero-terminated text of at most 80 bytes (followed
// by ... when no zero ends it within 80).
std::string NumberField(const char *name, long value);
std::string HexField(const char *name, unsigned value);
std::string TableField(const char *name, const int16_t *entries, size_t count);
std::string ReadingsField(const char *name, const float *values, size_t count);
std::string BytesField(const char *name, const void *bytes, size_t count);
std::string TextField(const char *name, const char *text);

#endif
