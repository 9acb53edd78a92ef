#include "driver/library_folders.h"

#include <string.h>

static int IsSeparator(char character) {
  return character == '\\' || character == '/';
}

// The folder being filled: a character that does not fit whole is dropped,
// and Cut remembers it.
struct FolderWriter {
  char *Text;
  size_t Size;
  size_t Used;  // bytes of Text used, its zero excluded
  int Cut;
};

static void AppendCharacter(FolderWriter *writer, const char *bytes, size_t length) {
  if (writer->Cut || writer->Used + length >= writer->Size) {
    writer->Cut = 1;
    return;
  }
  memcpy(writer->Text + writer->Used, bytes, length);
  writer->Used += length;
  writer->Text[writer->Used] = 0;
}

int NextPathEntry(const char *list, size_t *position, LeadByteTest isLeadByte,
                  char *folder, size_t folderSize, PathEntryKind *kind) {
  size_t index = *position;
  // The entry before ended at the list's zero, or the list is empty.
  if ((index > 0 && list[index - 1] == 0) || (index == 0 && list[0] == 0)) return 0;
  FolderWriter writer = {folder, folderSize, 0, 0};
  folder[0] = 0;
  int quoted = 0;
  for (;;) {
    unsigned char byte = (unsigned char)list[index];
    if (byte == 0 || (byte == ';' && !quoted)) {
      ++index;  // past the separator, or past the zero: nothing follows
      break;
    }
    if (byte == '"') {
      quoted = !quoted;
      ++index;
      continue;
    }
    size_t length = isLeadByte(byte) && list[index + 1] != 0 ? 2 : 1;
    AppendCharacter(&writer, list + index, length);
    index += length;
  }
  *position = index;
  *kind = !IsAbsoluteFolder(folder) ? PathEntryRelative
          : writer.Cut              ? PathEntryTooLong
                                    : PathEntryFolder;
  return 1;
}

int IsAbsoluteFolder(const char *folder) {
  if (IsSeparator(folder[0]) && IsSeparator(folder[1])) return 1;
  char letter = folder[0];
  int isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  return isLetter && folder[1] == ':' && IsSeparator(folder[2]);
}

// Returns the index of the last separator in text, or -1 when it holds
// none; reads two-byte characters whole, so a second byte 0x5C is no '\'.
// Sets *length to the length of text.
static long LastSeparator(const char *text, LeadByteTest isLeadByte, size_t *length) {
  long last = -1;
  size_t index = 0;
  while (text[index] != 0) {
    if (isLeadByte((unsigned char)text[index]) && text[index + 1] != 0) {
      index += 2;
    } else {
      if (IsSeparator(text[index])) last = (long)index;
      index += 1;
    }
  }
  *length = index;
  return last;
}

static int EndsWithSeparator(const char *text, LeadByteTest isLeadByte) {
  size_t length;
  long last = LastSeparator(text, isLeadByte, &length);
  return last >= 0 && (size_t)last + 1 == length;
}

int JoinFolderAndName(const char *folder, const char *name, LeadByteTest isLeadByte,
                      char *path, size_t pathSize) {
  size_t folderLength = strlen(folder);
  size_t separatorLength = EndsWithSeparator(folder, isLeadByte) ? 0 : 1;
  size_t nameLength = strlen(name);
  path[0] = 0;
  if (folderLength + separatorLength + nameLength >= pathSize) return 0;
  memcpy(path, folder, folderLength);
  if (separatorLength) path[folderLength] = '\\';
  memcpy(path + folderLength + separatorLength, name, nameLength + 1);
  return 1;
}

int CutToFolder(char *path, LeadByteTest isLeadByte) {
  size_t length;
  long last = LastSeparator(path, isLeadByte, &length);
  if (last < 0) return 0;
  int driveRoot = last == 2 && path[1] == ':';
  path[driveRoot ? last + 1 : last] = 0;
  return 1;
}
