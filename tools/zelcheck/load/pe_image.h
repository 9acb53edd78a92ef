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

struct PeImage {
  bool IsImage = false;     // MZ and PE headers present and in the file
  std::string NotImageWhy;  // when not: what is wrong, one phrase
  uint16_t Machine = 0;
  bool Is64Bit = false;     // PE32+ optional header
  bool IsLibrary = false;   // the DLL flag of the file header
  std::vector<std::string> Imports;  // imported library names, in file order
  bool ImportsCut = false;  // the import table ran out of the file
};

// Reads the headers and the import table from the file's bytes.
PeImage ReadPeImage(const std::vector<uint8_t> &bytes);

// Returns "i386 (32-bit x86)", "AMD64 (64-bit x86)", "ARM64", "ARM",
// or "machine 0xNNNN" for another.
std::string MachineName(uint16_t machine);

// Returns true for the only machine a ZELDRVR.DLL can be: 32-bit x86.
bool IsI386(const PeImage &image);

// Returns true for an image that is built for an ARM processor.
bool IsArm(const PeImage &image);

#endif
