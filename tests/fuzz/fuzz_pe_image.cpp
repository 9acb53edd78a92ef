// Fuzz target: zelcheck's reader of a library's PE headers (the file a
// user names with --dll, or the copy a search finds), and what the load
// diagnosis makes of them.
//
// Input: the file's bytes.
//
// Checked on every input:
// - no read past the file (its bytes are copied into a vector of their
//   exact size, so AddressSanitizer sees an overrun);
// - what is no image claims nothing: a reason given, no machine, no
//   imports;
// - the bounds: at most PeMaxImports names, each a name without a zero of
//   at most PeMaxNameBytes; a cut import table and one left unread are
//   never both said;
// - a diagnosis of the file (every import taken as not found) has findings
//   unless it is a whole 32-bit x86 library without imports, and each is
//   text.
// A reading whose cost blows up is caught by the run's time and memory
// limits per input (-timeout, -rss_limit_mb, in the CTest command).
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "load_diagnosis.h"
#include "pe_image.h"

namespace {

void Fail(const char *what, const std::string &detail) {
  fprintf(stderr, "fuzz_pe_image: %s: %s\n", what, detail.c_str());
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  PeImage image = ReadPeImage(bytes);
  if (!image.IsImage) {
    if (image.NotImageWhy.empty()) Fail("no image without a reason", "");
    if (image.Machine != 0 || !image.Imports.empty() || image.IsLibrary || image.Is64Bit)
      Fail("no image, but something claimed", image.NotImageWhy);
  } else if (!image.NotImageWhy.empty()) {
    Fail("an image with a reason it is none", image.NotImageWhy);
  }
  if (image.Imports.size() > PeMaxImports)
    Fail("more imports than the bound", std::to_string(image.Imports.size()));
  for (const std::string &name : image.Imports)
    if (name.size() > PeMaxNameBytes || name.find('\0') != std::string::npos)
      Fail("an import name past the bound or with a zero", name);
  if (image.ImportsCut && !image.Unread.empty()) Fail("cut and unread at once", image.Unread);

  LoadDiagnosis diagnosis;
  diagnosis.File = "ZELDRVR.DLL";
  diagnosis.FileExists = diagnosis.ImageRead = true;
  diagnosis.Image = image;
  for (const std::string &name : image.Imports) diagnosis.Imports.push_back({name, false, ""});
  if (ImageSummary(image).empty()) Fail("an empty summary", "");
  // Every import is marked not found, so only a whole 32-bit x86 library
  // that imports nothing leaves nothing to say.
  std::vector<std::string> findings = DiagnosisFindings(diagnosis);
  bool clean = IsI386(image) && !image.Is64Bit && image.IsLibrary && image.Imports.empty() &&
               !image.ImportsCut && image.Unread.empty();
  if (findings.empty() != clean)
    Fail(clean ? "a finding for a whole library without imports" : "nothing found to say",
         findings.empty() ? "" : findings[0]);
  for (const std::string &finding : findings)
    if (finding.empty()) Fail("an empty finding", "");
  DiagnosisText(diagnosis);
  return 0;
}
