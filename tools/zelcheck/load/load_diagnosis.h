// Why the driver library did not load, found without loading anything:
// the folders a load by name searched and what each held, the file's own
// headers (a Windows library at all, for which machine), and which of the
// libraries it imports cannot be found.
#ifndef ZELCHECK_LOAD_DIAGNOSIS_H
#define ZELCHECK_LOAD_DIAGNOSIS_H

#include <string>
#include <vector>

#include "pe_image.h"

struct FolderLook {
  std::string Folder;
  std::string Role;     // "program's folder", "system folder", "PATH", ...
  bool Holds = false;   // the file is there
  std::string What;     // what it is, when there; why it was skipped, if it was
};

// A folder where the system looks for a library the driver imports.
struct SearchFolder {
  std::string Path;
  std::string Role;  // "the library's folder", "system folder", ...
};

struct ImportLook {
  std::string Name;
  bool Found = false;
  std::string Where;    // the folder, "loaded already", or "the system (API set)"
  bool InFolder = false;  // found in a folder: loaded with the driver, its DllMain run
};

struct LoadDiagnosis {
  bool Made = false;          // filled after a failed load
  bool ByName = false;        // searched by name, not a path
  std::vector<FolderLook> Folders;  // by name: every folder searched, in order
  std::string SkippedCopy;    // by name: a copy in the current folder, not searched
  std::string File;           // the file examined ("" when none was found)
  bool FileExists = false;
  bool IsFolder = false;      // the path names a folder, not a file
  bool ImageRead = false;     // the file could be read
  PeImage Image;
  std::vector<ImportLook> Imports;
  std::vector<SearchFolder> ImportFolders;  // where the imports were looked for, in order
  unsigned long LoadError = 0;  // the failed load's error (1114: a DllMain returned FALSE)
  bool RaisedAtLoad = false;    // or DllMain raised an exception, named on its own
};

// Returns what a file's headers make of it in a few words: "not a Windows
// library", "a 64-bit AMD64 (64-bit x86) library", "a 32-bit x86 library".
std::string ImageSummary(const PeImage &image);

// Returns the findings, most telling first, one sentence each: a missing
// file, not a Windows library, the wrong machine (with what zeltest needs),
// imports not found by name; failing those, a DllMain that returned FALSE
// (not one that raised an exception).
std::vector<std::string> DiagnosisFindings(const LoadDiagnosis &diagnosis);

// Returns the indented lines, each ending in a newline, that list where
// the libraries the driver imports were looked for.
std::string ImportFoldersText(const LoadDiagnosis &diagnosis);

// Returns the indented text lines (each ending in a newline) that the
// binding section prints under a load failure.
std::string DiagnosisText(const LoadDiagnosis &diagnosis);

#endif
