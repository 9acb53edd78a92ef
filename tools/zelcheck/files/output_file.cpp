#include "output_file.h"

#include <stdio.h>

#include <vector>

#include <windows.h>

namespace {

// The system's file calls take paths in wide characters here (the ANSI
// ones stop at MAX_PATH): the text of a path, ending in a zero.
typedef std::vector<wchar_t> WideText;

WideText WideOf(const std::string &text) {
  int length = MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), NULL, 0);
  WideText wide((size_t)length + 1, L'\0');
  if (length > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), &wide[0], length);
  return wide;
}

std::string NarrowOf(const wchar_t *wide, int length) {
  int size = WideCharToMultiByte(CP_ACP, 0, wide, length, NULL, 0, NULL, NULL);
  std::string text((size_t)size, '\0');
  if (size > 0) WideCharToMultiByte(CP_ACP, 0, wide, length, &text[0], size, NULL, NULL);
  return text;
}

// A full path as the file calls take it: one longer than the classic limit
// in its long form, so that every call takes the same paths.
WideText ApiPath(const std::string &full) {
  if (full.size() < MAX_PATH || full.compare(0, 4, "\\\\?\\") == 0) return WideOf(full);
  if (full.compare(0, 2, "\\\\") == 0) return WideOf("\\\\?\\UNC\\" + full.substr(2));
  return WideOf("\\\\?\\" + full);
}

std::string FolderOf(const std::string &full) {
  size_t slash = full.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
}

std::string Hex(unsigned long value) {
  char text[16];
  snprintf(text, sizeof text, "%lx", value);
  return text;
}

// A new file in the folder of path, of a name no other file there has
// (the process's id and a count); INVALID_HANDLE_VALUE with error set
// when none can be made.
HANDLE CreateTemporaryBeside(const std::string &path, DWORD flags, std::string &temporary,
                             DWORD &error) {
  static unsigned long made;
  for (int tries = 0; tries < 100; ++tries) {
    temporary = FolderOf(path) + TemporaryNamePrefix() + "-" + Hex(++made) + ".tmp";
    HANDLE file = CreateFileW(&ApiPath(temporary)[0], GENERIC_WRITE, 0, NULL, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | flags, NULL);
    if (file != INVALID_HANDLE_VALUE) return file;
    error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE file, const std::string &text, DWORD &error) {
  const DWORD Block = 1 << 16;
  for (size_t done = 0; done < text.size();) {
    DWORD size = text.size() - done < Block ? (DWORD)(text.size() - done) : Block;
    DWORD written = 0;
    if (!WriteFile(file, text.data() + done, size, &written, NULL)) {
      error = GetLastError();
      return false;
    }
    if (written == 0) {  // nothing taken and no error given: the disk is full
      error = ERROR_DISK_FULL;
      return false;
    }
    done += written;
  }
  return true;
}

// Writes text to the open file, flushes and closes it; false with error
// set when any of it fails (the file is closed either way).
bool WriteAndClose(HANDLE file, const std::string &text, DWORD &error) {
  bool whole = WriteAll(file, text, error);
  if (whole && !FlushFileBuffers(file)) {
    error = GetLastError();
    whole = false;
  }
  if (!CloseHandle(file) && whole) {
    error = GetLastError();
    whole = false;
  }
  return whole;
}

// A path held open for a moment by someone else (another zelcheck's
// rename or start check on the same path, a reader) refuses to be opened
// or replaced, and one made or removed by another between two looks
// changes its answer: such a step is tried again for a while.
bool TryAgain(DWORD error, int &tries) {
  bool passing = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
                 error == ERROR_FILE_EXISTS || error == ERROR_FILE_NOT_FOUND;
  if (!passing || ++tries > 50) return false;
  Sleep(20 + 10 * (tries % 5));
  return true;
}

// Renames temporary over path.
bool ReplaceWith(const std::string &temporary, const std::string &path, DWORD &error) {
  for (int tries = 0;;) {
    if (MoveFileExW(&ApiPath(temporary)[0], &ApiPath(path)[0],
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || !TryAgain(error, tries)) return false;
  }
}

// The file at path as it stands is opened for writing, not emptied; where
// none is, one is made that goes again when closed, even if zelcheck is
// ended first: so the name itself is tried.
bool TryTarget(const std::string &path, DWORD &error) {
  for (int tries = 0;;) {
    bool exists = GetFileAttributesW(&ApiPath(path)[0]) != INVALID_FILE_ATTRIBUTES;
    HANDLE target = CreateFileW(&ApiPath(path)[0], GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                exists ? OPEN_EXISTING : CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | (exists ? 0 : FILE_FLAG_DELETE_ON_CLOSE),
                                NULL);
    if (target != INVALID_HANDLE_VALUE) {
      CloseHandle(target);
      return true;
    }
    error = GetLastError();
    // A file not found where one was seen a moment ago was removed: look again.
    if (error == ERROR_FILE_NOT_FOUND && !exists) return false;
    if (!TryAgain(error, tries)) return false;
  }
}

}  // namespace

std::string SystemReason(unsigned long code) {
  char text[512] = "";
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL,
                                code, 0, text, sizeof text, NULL);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                        text[length - 1] == ' ' || text[length - 1] == '.'))
    --length;
  std::string number = "error " + std::to_string(code);
  return length == 0 ? number : std::string(text, length) + " (" + number + ")";
}

std::string TemporaryNamePrefix() {
  return "zelcheck-" + Hex(GetCurrentProcessId());
}

bool ResolveOutputPath(std::string &path, std::string &reason) {
  WideText given = WideOf(path);
  DWORD size = GetFullPathNameW(&given[0], 0, NULL, NULL);
  WideText full((size_t)size + 1, L'\0');
  DWORD length = size == 0 ? 0 : GetFullPathNameW(&given[0], size, &full[0], NULL);
  if (length == 0 || length >= size) {
    reason = SystemReason(length == 0 ? GetLastError() : ERROR_BUFFER_OVERFLOW);
    return false;
  }
  path = NarrowOf(&full[0], (int)length);
  return true;
}

bool OutputWritable(const std::string &path, std::string &reason) {
  DWORD attributes = GetFileAttributesW(&ApiPath(path)[0]);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    reason = "it is a folder";
    return false;
  }
  DWORD error = 0;
  if (!TryTarget(path, error)) {
    reason = SystemReason(error);
    return false;
  }
  // And the new file of a unique name that the writing makes beside it.
  std::string probe;
  HANDLE file = CreateTemporaryBeside(path, FILE_FLAG_DELETE_ON_CLOSE, probe, error);
  if (file == INVALID_HANDLE_VALUE) {
    reason = SystemReason(error);
    return false;
  }
  CloseHandle(file);
  return true;
}

bool WriteWholeFile(const std::string &path, const std::string &text, std::string &reason) {
  std::string temporary;
  DWORD error = 0;
  HANDLE file = CreateTemporaryBeside(path, 0, temporary, error);
  if (file == INVALID_HANDLE_VALUE) {
    reason = SystemReason(error);
    return false;
  }
  if (WriteAndClose(file, text, error) && ReplaceWith(temporary, path, error)) return true;
  DeleteFileW(&ApiPath(temporary)[0]);
  reason = SystemReason(error);
  return false;
}

std::string CannotWriteMessage(const char *what, const std::string &path,
                               const std::string &reason) {
  return std::string("cannot write ") + what + " " + path + ": " + reason;
}

long long FileBytes(const std::string &path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return ((long long)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}
