/*
 * Turns a filled LoadDiagnosis into the text a user reads; nothing is loaded and no disk is
 * touched here. DiagnosisFindings tests the obstacles from the most basic on and returns early
 * where the later fields would mean nothing. DiagnosisText lists the folders and imports that were
 * looked at, then appends those findings as "=>" lines. No state is kept between calls, so the
 * only order needed is that the diagnosis is filled first.
 */
#include "load_diagnosis.h"

namespace {

const char NeedsI386[] =
    "zeltest.exe and zelcheck.exe are 32-bit programs and need a 32-bit ZELDRVR.DLL";

std::string WrongMachine(const LoadDiagnosis &d) {
  return d.File + " is " + ImageSummary(d.Image) + ": " + NeedsI386;
}

void AddImportFindings(const LoadDiagnosis &d, std::vector<std::string> &findings) {
  for (const ImportLook &look : d.Imports)
    if (!look.Found)
      findings.push_back(d.File + " imports " + look.Name +
                         ", which is in none of the folders searched: install " + look.Name +
                         " or build the driver without it");
  // Unread comes first because a reader that stopped at its own bound can also leave ImportsCut
  // set, and that must not be reported as a damaged file.
  if (!d.Image.Unread.empty())
    findings.push_back(d.File + " was not read whole: " + d.Image.Unread);
  else if (d.Image.ImportsCut)
    findings.push_back(d.File + "'s import table runs out of the file: the file is damaged");
}

// The error of a load whose DllMain returned FALSE.
enum { DllInitFailed = 1114 };

// The imports found in a folder rather than loaded already: their own
// DllMain runs when the driver loads, and may be the one that refused.
std::string LoadedWithIt(const LoadDiagnosis &d) {
  std::string names;
  for (const ImportLook &look : d.Imports)
    if (look.InFolder)
      names += (names.empty() ? "" : ", ") + look.Name;
  return names;
}

std::string RefusedAtLoad(const LoadDiagnosis &d) {
  std::string others = LoadedWithIt(d);
  std::string who = others.empty() ? d.File + "'s DllMain"
                                   : "the DllMain of " + d.File + " or of a library it imports (" +
                                         others + ")";
  return who + " returned FALSE at load (DLL_PROCESS_ATTACH): the driver refused to load and "
               "the system unloaded it; what DllMain checks as it starts (the card, a setting, "
               "a file) failed here";
}

}  // namespace

std::string ImageSummary(const PeImage &image) {
  if (!image.IsImage) return "not a Windows library";
  std::string kind = image.IsLibrary ? "library" : "program, not a library";
  // The machine and the optional header's format are separate fields and may disagree, so both are
  // tested: an i386 library with a PE32+ header becomes "a 64-bit library for i386 (32-bit x86)".
  if (IsI386(image) && !image.Is64Bit) return "a 32-bit x86 " + kind;
  return std::string(image.Is64Bit ? "a 64-bit " : "a ") + kind + " for " +
         MachineName(image.Machine);
}

std::vector<std::string> DiagnosisFindings(const LoadDiagnosis &d) {
  std::vector<std::string> findings;
  if (d.File.empty()) {
    findings.push_back(d.ByName ? "no folder searched holds ZELDRVR.DLL"
                                : "the file does not exist");
    return findings;
  }
  if (!d.FileExists) {
    findings.push_back(d.File + (d.IsFolder ? " is a folder: --dll names the driver's file"
                                            : " does not exist"));
    return findings;
  }
  if (!d.ImageRead) {
    findings.push_back(d.File + " exists but cannot be read");
    return findings;
  }
  if (!d.Image.IsImage) {
    findings.push_back(d.File + " is not a Windows library: " + d.Image.NotImageWhy);
    return findings;
  }
  // The two findings exclude each other because WrongMachine quotes ImageSummary, which already
  // says "program, not a library" where that applies.
  if (!IsI386(d.Image) || d.Image.Is64Bit) findings.push_back(WrongMachine(d));
  else if (!d.Image.IsLibrary) findings.push_back(d.File + " is a program, not a library");
  AddImportFindings(d, findings);
  // Error 1114 is put down to DllMain only when nothing above explains the failure; an exception
  // at load is excluded because it is named on its own.
  if (findings.empty() && d.LoadError == DllInitFailed && !d.RaisedAtLoad)
    findings.push_back(RefusedAtLoad(d));
  return findings;
}

std::string ImportFoldersText(const LoadDiagnosis &d) {
  std::string text = "  folders searched for the libraries it imports, in order:\n";
  int n = 0;
  for (const SearchFolder &folder : d.ImportFolders)
    text += "    " + std::to_string(++n) + ". " + folder.Path + " (" + folder.Role + ")\n";
  return text;
}

std::string DiagnosisText(const LoadDiagnosis &d) {
  std::string text;
  if (d.ByName) {
    text += "  folders searched, in order:\n";
    int n = 0;
    // An entry that does not hold the file may still have a What, the reason it was skipped; that
    // text then replaces "no ZELDRVR.DLL".
    for (const FolderLook &look : d.Folders)
      text += "    " + std::to_string(++n) + ". " + look.Folder + " (" + look.Role + "): " +
              (look.Holds            ? "ZELDRVR.DLL, " + look.What
               : look.What.empty() ? std::string("no ZELDRVR.DLL")
                                   : look.What) +
              "\n";
    // Testing the last entry is enough, since a search that ends at the first copy has that copy's
    // folder last in the list.
    if (!d.Folders.empty() && d.Folders.back().Holds)
      text += "    (the search ends at the first copy it finds)\n";
    if (!d.SkippedCopy.empty())
      text += "  " + d.SkippedCopy +
              " is not loaded on purpose: the current folder is kept out of the search, as "
              "zeltest keeps it\n";
  }
  if (!d.Imports.empty()) {
    text += "  " + d.File + " imports:\n";
    bool missing = false;
    for (const ImportLook &look : d.Imports) {
      text += "    " + look.Name + ": " + (look.Found ? look.Where : "NOT FOUND") + "\n";
      missing = missing || !look.Found;
    }
    // The folder list is the same for every import, so it is printed once, after the loop, and
    // only when some import was not found.
    if (missing) text += ImportFoldersText(d);
  }
  for (const std::string &finding : DiagnosisFindings(d)) text += "  => " + finding + "\n";
  return text;
}
