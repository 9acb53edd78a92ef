#include "journal.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "scenario.h"

namespace {

HANDLE JournalFile = INVALID_HANDLE_VALUE;  // open journal, or none

void WriteAll(HANDLE file, const std::string &text) {
  DWORD written = 0;
  if (file != INVALID_HANDLE_VALUE && file != nullptr)
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Printable ASCII stays as it is, except the quote and the backslash;
// every other byte is \xHH.
std::string Escaped(const unsigned char *bytes, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    unsigned char c = bytes[i];
    if (c >= 0x20 && c <= 0x7E && c != '"' && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    }
  }
  return text;
}

}  // namespace

std::string EnvironmentValue(const char *name) {
  char value[1024];
  DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : "";
}

void OpenJournal() {
  std::string path = EnvironmentValue("ZELSIM_JOURNAL");
  if (path.empty()) return;
  JournalFile = CreateFileA(OpenablePath(path).c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (JournalFile == INVALID_HANDLE_VALUE)
    ReportError("cannot open journal " + path);
}

void CloseJournal() {
  if (JournalFile != INVALID_HANDLE_VALUE) CloseHandle(JournalFile);
  JournalFile = INVALID_HANDLE_VALUE;
}

void WriteJournalLine(const std::string &line) {
  WriteAll(JournalFile, line + "\n");
}

void ReportError(const std::string &message) {
  WriteJournalLine("error " + message);
  WriteAll(GetStdHandle(STD_ERROR_HANDLE), "ZELDRVR.DLL: " + message + "\n");
}

std::string NumberField(const char *name, long value) {
  return std::string(" ") + name + "=" + std::to_string(value);
}

std::string HexField(const char *name, unsigned value) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%04X", value);
  return std::string(" ") + name + "=" + hex;
}

std::string TableField(const char *name, const int16_t *entries, size_t count) {
  std::string text = std::string(" ") + name + "=";
  for (size_t i = 0; i < count; ++i)
    text += (i ? "," : "") + std::to_string(entries[i]);
  return text;
}

// A finite reading as %.9g (which gives the float back exactly), any other
// as its bit pattern. Told apart by the bits: a NaN is never loaded as a
// float, since a caller may run with x87 exceptions unmasked
// (numeric_x87_control) and a signalling NaN would raise one.
std::string ReadingsField(const char *name, const float *values, size_t count) {
  std::string text = std::string(" ") + name + "=";
  for (size_t i = 0; i < count; ++i) {
    char reading[32];
    uint32_t bits;
    std::memcpy(&bits, &values[i], sizeof bits);
    if ((bits & 0x7F800000u) != 0x7F800000u) {
      std::snprintf(reading, sizeof reading, "%.9g", static_cast<double>(values[i]));
    } else {
      std::snprintf(reading, sizeof reading, "0x%08X", static_cast<unsigned>(bits));
    }
    text += (i ? "," : "") + std::string(reading);
  }
  return text;
}

std::string BytesField(const char *name, const void *bytes, size_t count) {
  return std::string(" ") + name + "[" + std::to_string(count) + "]=\"" +
         Escaped(static_cast<const unsigned char *>(bytes), count) + "\"";
}

std::string TextField(const char *name, const char *text) {
  // Byte by byte: no read past the terminating zero.
  size_t length = 0;
  while (length < SimTextBytes && text[length] != 0) ++length;
  return std::string(" ") + name + "=\"" +
         Escaped(reinterpret_cast<const unsigned char *>(text), length) + "\"" +
         (length < SimTextBytes ? "" : "...");
}
