// The text work of the library search, free of system calls: reading the
// PATH list entry by entry, telling which entries stand for the current
// folder, and joining a folder and a file name into a path.
#ifndef ZEL_LIBRARY_FOLDERS_H
#define ZEL_LIBRARY_FOLDERS_H

#include <stddef.h>

#include "code_page.h"

// The longest path the library search builds, in bytes with its zero. The
// ANSI loader takes at most 259 characters and a zero (MAX_PATH); in a
// code page with two-byte characters each can take two bytes.
enum { LibraryPathSize = 2 * 260 };

// The longest PATH value, in bytes with its zero: the system keeps it as at
// most 32,767 UTF-16 units, each at most two bytes in the ANSI code page.
enum { PathListSize = 2 * 32767 + 1 };

// What one PATH entry turned out to be.
enum PathEntryKind {
  PathEntryFolder,    // an absolute folder: searched
  PathEntryRelative,  // empty or relative: stands for the current folder, skipped
  PathEntryTooLong    // longer than the folder buffer holds: skipped
};

// Reads the PATH entry that begins at list[*position] into folder (of
// folderSize bytes, always zero-terminated; an entry too long for it is
// cut after a whole character) and moves *position past the entry and its
// ';'. Entries are set apart by ';'; a double quote opens or closes a
// quoted part, in which ';' belongs to the entry, and is dropped; a
// two-byte character is taken whole. An entry is relative unless
// IsAbsoluteFolder, else too long when cut. Returns 1 with *kind set, or 0
// when no entry is left (an empty list has none; "a;" has two, the second
// one empty). Requires folderSize >= 1 and *position 0 or as the previous
// call on the same list left it.
int NextPathEntry(const char *list, size_t *position, LeadByteTest isLeadByte,
                  char *folder, size_t folderSize, PathEntryKind *kind);

// Returns 1 when folder names a place on its own: a drive letter, a colon
// and a separator ("C:\", "c:/"), or two separators ("\\server\share").
// Anything else ("", ".", "tools", "\zel", "C:zel") depends on the current
// folder or drive and gives 0.
int IsAbsoluteFolder(const char *folder);

// Writes folder, a '\' unless folder already ends with a separator, and
// name into path (pathSize bytes). Returns 1, or 0 with path empty when the
// whole does not fit. A separator is a '\' or '/' that is not the second
// byte of a two-byte character. Requires pathSize >= 1.
int JoinFolderAndName(const char *folder, const char *name, LeadByteTest isLeadByte,
                      char *path, size_t pathSize);

// Cuts path, a file's full path, to the folder that holds the file: drops
// the last separator and what follows it, but keeps the separator of a
// drive's root ("C:\zeltest.exe" gives "C:\"). Returns 1, or 0 leaving
// path as it was when it holds no separator.
int CutToFolder(char *path, LeadByteTest isLeadByte);

#endif
