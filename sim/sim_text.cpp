/*
 * Builds journal fields and scenario values as text from numbers, raw memory and driver arguments.
 * ReceivedText walks an entry point's argument table and hands each argument to ReceivedField,
 * which picks the form by kind; that form adds the blank, the name and the value. ReceivedField
 * reads the caller's memory by bytes or copies it out first, so those pointers need no alignment.
 * No state is kept between calls.
 */
#include "sim_text.h"

#include <cstring>

#include "scenario_forms.h"
#include "text_formats.h"

namespace {

const size_t TextBytes = 80;  // every text buffer the program hands over

// Printable ASCII stays as it is, except the quote and the backslash;
// every other byte is \xHH.
std::string Escaped(const unsigned char *bytes, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    unsigned char c = bytes[i];
    if (c >= 0x20 && c <= 0x7E && c != '"' && c != '\\') {
      text += static_cast<char>(c);
    } else {
      text += HexEscape(c);
    }
  }
  return text;
}

}  // namespace

std::string NumberField(const char *name, long value) {
  return std::string(" ") + name + "=" + std::to_string(value);
}

std::string HexField(const char *name, unsigned value) {
  return std::string(" ") + name + "=" + Hex4(value);
}

std::string TableField(const char *name, const int16_t *entries, size_t count) {
  std::string text = std::string(" ") + name + "=";
  for (size_t i = 0; i < count; ++i)
    text += (i ? "," : "") + std::to_string(entries[i]);
  return text;
}

// A finite reading as %.9g (which gives the float back exactly), any other
// as its bit pattern. Told apart by the bits: a NaN is never loaded as a
// float, since a caller may run with x87 exceptions unmasked
// (numeric_x87_control) and a signalling NaN would raise one.
std::string ReadingsValue(const float *values, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &values[i], sizeof bits);
    bool finite = (bits & 0x7F800000u) != 0x7F800000u;
    // An exponent of all ones is infinity or NaN, so 0x3FC00000 (1.5) counts as finite. Only the
    // chosen branch runs, which is what keeps other patterns from being loaded as floats.
    text += (i ? "," : "") + (finite ? ReadingDecimal(values[i]) : Hex8(bits));
  }
  return text;
}

std::string ReadingsField(const char *name, const float *values, size_t count) {
  return std::string(" ") + name + "=" + ReadingsValue(values, count);
}

std::string BytesField(const char *name, const void *bytes, size_t count) {
  return std::string(" ") + name + "[" + std::to_string(count) + "]=\"" +
         Escaped(static_cast<const unsigned char *>(bytes), count) + "\"";
}

std::string TextField(const char *name, const char *text) {
  // Byte by byte: no read past the terminating zero.
  size_t length = 0;
  while (length < TextBytes && text[length] != 0) ++length;
  // With no zero in 80 bytes, length stops at 80 and the dots go after the closing quote, outside
  // the data.
  return std::string(" ") + name + "=\"" +
         Escaped(reinterpret_cast<const unsigned char *>(text), length) + "\"" +
         (length < TextBytes ? "" : "...");
}

std::string NumberField(DriverArgumentName name, long value) {
  return NumberField(DriverArgumentNames[name], value);
}

std::string TableField(DriverArgumentName name, const int16_t *entries, size_t count) {
  return TableField(DriverArgumentNames[name], entries, count);
}

std::string ReadingsField(DriverArgumentName name, const float *values, size_t count) {
  return ReadingsField(DriverArgumentNames[name], values, count);
}

std::string BytesField(DriverArgumentName name, const void *bytes, size_t count) {
  return BytesField(DriverArgumentNames[name], bytes, count);
}

namespace {

// The 16-bit value at pointee, low byte first, read byte by byte.
int16_t Int16At(const void *pointee) {
  const unsigned char *bytes = static_cast<const unsigned char *>(pointee);
  // The bytes are joined as an int, then the cast restores the sign: FF FF gives 65535, then -1.
  return static_cast<int16_t>(bytes[0] | bytes[1] << 8);
}

bool OnlyWritten(const DriverArgument &argument) {
  // A status or handle that the driver only writes is not a buffer, so it stays in the line, as
  // CardHandle does for Zel_Connect.
  bool buffer = argument.Kind == KindText || argument.Kind == KindReadings ||
                argument.Kind == KindSignals;
  return buffer && argument.Access == AccessOut;
}

std::string ReceivedField(const DriverArgument &argument, const ReceivedArgument &received) {
  // Decided before the null test: an argument passed by value has its content in Value, not in
  // Pointee.
  if (argument.Kind == KindValue32) return NumberField(argument.Name, received.Value);
  if (received.Pointee == nullptr) return std::string(" ") + argument.Name + "=null";
  // Int16At gives C800 as -14336; the cast to uint16_t makes it 51200 again before it is printed
  // in hex.
  if (argument.Kind == KindCardAddress)
    return HexField(argument.Name, static_cast<uint16_t>(Int16At(received.Pointee)));
  if (argument.Kind == KindOnlineTable) {
    int16_t table[ZelUnitCount];
    std::memcpy(table, received.Pointee, sizeof table);
    return TableField(argument.Name, table, ZelUnitCount);
  }
  if (argument.Kind == KindText)
    return TextField(argument.Name, static_cast<const char *>(received.Pointee));
  // KindInt16 ends here. Readings and signals do not, since the argument table marks them
  // AccessOut and ReceivedText skips them.
  return NumberField(argument.Name, Int16At(received.Pointee));
}

}  // namespace

std::string ReceivedText(int entry, const ReceivedArgument *arguments) {
  const DriverArgumentList &list = DriverEntryArguments[entry];
  std::string text = DriverEntryNames[entry];
  // i steps through both lists together, so arguments must also hold a place for each buffer left
  // out of the text.
  for (int i = 0; i < list.Count; ++i)
    if (!OnlyWritten(list.Arguments[i])) text += ReceivedField(list.Arguments[i], arguments[i]);
  return text;
}

std::string BytesValue(const std::vector<uint8_t> &bytes) {
  // The tests run left to right: empty() guards back(), and the size test guards the byte before
  // the last.
  bool plain = !bytes.empty() && bytes.size() < TextBytes && bytes.back() == 0 &&
               bytes.size() > 1 && bytes.front() != ' ' && bytes[bytes.size() - 2] != ' ';
  for (size_t i = 0; plain && i + 1 < bytes.size(); ++i)
    plain = bytes[i] >= 0x20 && bytes[i] <= 0x7E;
  std::string text(bytes.begin(), bytes.end() - (plain ? 1 : 0));
  // Plain text that starts with the prefix would read back as hex, so it is written as digit pairs
  // too, its final zero included.
  if (plain && text.compare(0, sizeof SimHexPrefix - 1, SimHexPrefix) != 0) return text;
  std::string hex = SimHexPrefix;
  for (size_t i = 0; i < bytes.size(); ++i) hex += (i ? " " : "") + HexByte(bytes[i]);
  return hex;
}

std::string HexAddressValue(uint16_t address) { return Hex4(address); }

std::string ReadingBitsValue(uint32_t bits) { return Hex8(bits); }

std::string Int16ListValue(const int16_t *entries, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += (i ? "," : "") + std::to_string(entries[i]);
  return text;
}

std::string WithSystemLineEnds(const std::string &text) {
  std::string written;
  for (char c : text) {
    // A newline is replaced whatever precedes it, so text must come with bare \n ends; on Windows
    // \r\n would become \r\r\n.
    if (c == '\n')
      written += ZEL_LINE_END;
    else
      written += c;
  }
  return written;
}
