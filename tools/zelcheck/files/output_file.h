// The files zelcheck writes (--record, --junit, --write-expect): each is
// written whole or not at all. The text goes to a new file of a unique
// name in the same folder, every write and the flush are checked, and only
// a complete file is renamed over the path asked for; until then the file
// already there stays as it was, and a failure removes the new one.
#ifndef ZELCHECK_OUTPUT_FILE_H
#define ZELCHECK_OUTPUT_FILE_H

#include <string>

// Makes path a full path, resolved against the current folder: call it at
// the start, before a driver can change that folder. Returns false, with
// reason set, when the system cannot resolve it.
bool ResolveOutputPath(std::string &path, std::string &reason);

// Returns true when a file can be written at path (a full path) as
// WriteWholeFile writes it: its folder takes a new file, and a file
// already there is not a folder and can be replaced. Nothing at path is
// emptied or changed, and nothing made to find out is left behind.
// Otherwise false, with the system's reason.
bool OutputWritable(const std::string &path, std::string &reason);

// Writes text to path (a full path) whole or not at all; returns false,
// with the system's reason for the step that failed, when it could not.
bool WriteWholeFile(const std::string &path, const std::string &text, std::string &reason);

// Returns the size in bytes of the file at path; -1 when it cannot be had.
long long FileBytes(const std::string &path);

// The one message for a file that cannot be written: what is the file's
// role ("the recording"), then its path and the reason.
std::string CannotWriteMessage(const char *what, const std::string &path,
                               const std::string &reason);

// The system's text for an error code, without inserts, and its number:
// "Disk full (error 112)".
std::string SystemReason(unsigned long code);

// The name a temporary file of this process starts with, in the folder of
// the file it becomes: "zelcheck-" then the process's id in hex.
std::string TemporaryNamePrefix();

#endif
