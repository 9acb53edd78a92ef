#include "float_control.h"

namespace {

// The six exceptions in the order of their mask bits, which both the x87
// control word (from bit 0) and MXCSR (from bit 7) keep.
const char *const ExceptionNames[6] = {"invalid operation", "denormal operand", "zero divide",
                                       "overflow", "underflow", "precision"};

// The rounding control's four values, the same in both registers.
const char *const RoundingNames[4] = {"to nearest", "down", "up", "toward zero"};

// The x87 precision control's four values (01 is reserved).
const char *const PrecisionNames[4] = {"24-bit", "reserved", "53-bit", "64-bit"};

// The word's layout: where each field lies.
struct ControlLayout {
  int MaskShift;          // the six exception masks
  int RoundingShift;      // two bits of rounding control
  int PrecisionShift;     // two bits of precision control; -1: none
  uint32_t FieldBits;     // every bit of the fields above and the flags below
  struct Flag {
    uint32_t Bit;
    const char *Name;
  } Flags[2];             // single-bit controls; Bit 0: none
};

const ControlLayout X87Layout = {0, 10, 8, 0x1F3F, {{0x1000, "infinity control"}, {0, ""}}};
const ControlLayout MxcsrLayout = {
    7, 13, -1, 0xFFC0, {{0x8000, "flush-to-zero"}, {0x0040, "denormals-are-zero"}}};

void Add(std::string &text, const std::string &part) {
  text += (text.empty() ? "" : "; ") + part;
}

std::string FieldChange(const char *field, const char *const *names, uint32_t before,
                        uint32_t after, int shift) {
  return std::string(field) + " " + names[(before >> shift) & 3] + ", now " +
         names[(after >> shift) & 3];
}

// "unmasked: ..." for the masks set before and clear after (masked false:
// the other way round), in the order of the bits.
std::string MaskChange(const char *what, uint32_t from, uint32_t to, int shift) {
  std::string names;
  for (int bit = 0; bit < 6; ++bit) {
    uint32_t mask = 1u << (shift + bit);
    if ((from & mask) && !(to & mask)) names += (names.empty() ? "" : ", ") + std::string(ExceptionNames[bit]);
  }
  return names.empty() ? "" : std::string(what) + ": " + names;
}

std::string DescribeChange(const ControlLayout &layout, uint32_t before, uint32_t after) {
  if (before == after) return "";
  std::string text;
  if (layout.PrecisionShift >= 0 &&
      ((before ^ after) >> layout.PrecisionShift & 3) != 0)
    Add(text, FieldChange("precision", PrecisionNames, before, after, layout.PrecisionShift));
  if (((before ^ after) >> layout.RoundingShift & 3) != 0)
    Add(text, FieldChange("rounding", RoundingNames, before, after, layout.RoundingShift));
  std::string unmasked = MaskChange("unmasked", before, after, layout.MaskShift);
  std::string masked = MaskChange("masked", after, before, layout.MaskShift);
  if (!unmasked.empty()) Add(text, unmasked);
  if (!masked.empty()) Add(text, masked);
  for (const ControlLayout::Flag &flag : layout.Flags)
    if (flag.Bit != 0 && ((before ^ after) & flag.Bit) != 0)
      Add(text, std::string(flag.Name) + ((after & flag.Bit) ? " set" : " cleared"));
  if (text.empty() || ((before ^ after) & ~layout.FieldBits) != 0)
    Add(text, text.empty() ? "reserved bits only" : "reserved bits too");
  return text;
}

}  // namespace

std::string DescribeControlWordChange(uint16_t before, uint16_t after) {
  return DescribeChange(X87Layout, before, after);
}

std::string DescribeMxcsrChange(uint32_t before, uint32_t after) {
  return DescribeChange(MxcsrLayout, before & MxcsrLayout.FieldBits,
                        after & MxcsrLayout.FieldBits);
}
