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
  if (!d.Image.Unread.empty())
    findings.push_back(d.File + " was not read whole: " + d.Image.Unread);
  else if (d.Image.ImportsCut)
    findings.push_back(d.File + "'s import table runs out of the file: the file is damaged");
}

}  // namespace

std::string ImageSummary(const PeImage &image) {
  if (!image.IsImage) return "not a Windows library";
  std::string kind = image.IsLibrary ? "library" : "program, not a library";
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
    findings.push_back(d.File + " does not exist");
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
  if (!IsI386(d.Image) || d.Image.Is64Bit) findings.push_back(WrongMachine(d));
  else if (!d.Image.IsLibrary) findings.push_back(d.File + " is a program, not a library");
  AddImportFindings(d, findings);
  return findings;
}

std::string DiagnosisText(const LoadDiagnosis &d) {
  std::string text;
  if (d.ByName) {
    text += "  folders searched, in order:\n";
    int n = 0;
    for (const FolderLook &look : d.Folders)
      text += "    " + std::to_string(++n) + ". " + look.Folder + " (" + look.Role + "): " +
              (look.Holds            ? "ZELDRVR.DLL, " + look.What
               : look.What.empty() ? std::string("no ZELDRVR.DLL")
                                   : look.What) +
              "\n";
    if (!d.Folders.empty() && d.Folders.back().Holds)
      text += "    (the search ends at the first copy it finds)\n";
    if (!d.SkippedCopy.empty())
      text += "  " + d.SkippedCopy +
              " is not loaded on purpose: the current folder is kept out of the search, as "
              "zeltest keeps it\n";
  }
  if (!d.Imports.empty()) {
    text += "  " + d.File + " imports:\n";
    for (const ImportLook &look : d.Imports)
      text += "    " + look.Name + ": " + (look.Found ? look.Where : "NOT FOUND") + "\n";
  }
  for (const std::string &finding : DiagnosisFindings(d)) text += "  => " + finding + "\n";
  return text;
}
