// A small JSON writer: objects, arrays, strings, numbers, booleans, null,
// indented two blanks per level; arrays of scalars may stay on one line.
#ifndef ZELCHECK_JSON_WRITER_H
#define ZELCHECK_JSON_WRITER_H

#include <string>
#include <type_traits>
#include <vector>

// Returns text as a JSON string literal, quotes included. Text is bytes of
// the ANSI code page, Windows-1252: each byte stands for the character it
// means there ('"', '\\' and control characters escaped, everything from
// 0x7F up as \uXXXX of its Unicode value), so the result is always valid,
// pure-ASCII JSON.
std::string JsonQuote(const std::string &text);

// Returns the Unicode value of a Windows-1252 byte; the five bytes the code
// page leaves undefined map to the control characters of the same value,
// as the system's own conversion does.
unsigned Windows1252ToUnicode(unsigned char byte);

// Returns the bytes of text as upper-case hex pairs separated by blanks.
std::string HexBytes(const std::string &text);

class JsonWriter {
 public:
  void BeginObject();
  void EndObject();
  // An inline array writes its elements on one line; it must hold scalars.
  void BeginArray(bool inlined = false);
  void EndArray();
  void Key(const std::string &name);  // next value is this member's
  void String(const std::string &text);
  void Number(long long value);
  // scaled / 10^decimals, with the decimals it needs: 500, 3 is 0.5.
  void Decimal(long long scaled, int decimals);
  void Bool(bool value);
  void Null();
  // A member with a scalar value: Key(name), then the value.
  void Member(const std::string &name, const std::string &text);
  void Member(const std::string &name, const char *text);
  void Member(const std::string &name, bool value);
  template <class Integer, class = std::enable_if_t<std::is_integral<Integer>::value &&
                                                    !std::is_same<Integer, bool>::value>>
  void Member(const std::string &name, Integer value) {
    Key(name);
    Number((long long)value);
  }
  // A member whose value is null unless present.
  template <class Value>
  void MemberOrNull(const std::string &name, bool present, const Value &value) {
    if (present) return Member(name, value);
    Key(name);
    Null();
  }
  // Returns the document, with a final newline once the top value is closed.
  std::string Text() const { return Out; }

 private:
  struct Level {
    bool Inline;
    bool Empty;
  };
  void BeforeValue();
  void NewLine();
  void Close(char bracket);
  std::string Out;
  std::vector<Level> Levels;
  bool AfterKey = false;
};

#endif
