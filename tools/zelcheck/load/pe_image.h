// What the headers of a Windows program or library file say, read from its
// bytes (the documented PE layout): whether it is one at all, the machine
// it is built for, whether it is a library, and the libraries it imports.
// Nothing is loaded to find out.
#ifndef ZELCHECK_PE_IMAGE_H
#define ZELCHECK_PE_IMAGE_H

#include <stdint.h>

#include <string>
#include <vector>

enum {
  MachineI386 = 0x014C,
  MachineAmd64 = 0x8664,
  MachineArm64 = 0xAA64,
  MachineArm = 0x01C0,
  MachineArmThumb2 = 0x01C4,
};

// The most the reader takes of a file. A driver library is some hundred KB
// with about a dozen sections and a few imports; these bounds are far above
// that and keep the reading of any file, however made, quick and small.
enum {
  PeMaxFileBytes = 64 << 20,  // bytes read of the file
  PeMaxSections = 1024,       // entries of the section table
  PeMaxImports = 1024,        // imported libraries
  PeMaxNameBytes = 260,       // an imported library's name, its zero not counted
};

struct PeImage {
  bool IsImage = false;     // MZ and PE headers present and in the file
  std::string NotImageWhy;  // when not: what is wrong, one phrase
  uint16_t Machine = 0;
  bool Is64Bit = false;     // PE32+ optional header
  bool IsLibrary = false;   // the DLL flag of the file header
  std::vector<std::string> Imports;  // imported library names, in file order
  bool ImportsCut = false;  // the import table ran out of the file
  // When a bound above was met: what was left unread, one phrase ("its
  // import table lists more than 1024 libraries"); "" when none was.
  std::string Unread;
};

// Reads the headers and the import table from the file's bytes.
PeImage ReadPeImage(const std::vector<uint8_t> &bytes);

// Reads the file at path, at most PeMaxFileBytes of it, and then its
// headers into image; returns false when it cannot be opened or read.
bool ReadPeFile(const std::string &path, PeImage &image);

// Returns "i386 (32-bit x86)", "AMD64 (64-bit x86)", "ARM64", "ARM",
// or "machine 0xNNNN" for another.
std::string MachineName(uint16_t machine);

// Returns true for the only machine a ZELDRVR.DLL can be: 32-bit x86.
bool IsI386(const PeImage &image);

// Returns true for an image that is built for an ARM processor.
bool IsArm(const PeImage &image);

#endif
