// A small JSON writer: objects, arrays, strings, numbers, booleans, null,
// indented two blanks per level; arrays of scalars may stay on one line.
#ifndef ZELCHECK_JSON_WRITER_H
#define ZELCHECK_JSON_WRITER_H

#include <string>
#include <vector>

// Returns text as a JSON string literal, quotes included. Text is bytes of
// the ANSI code page, not UTF-8: '"', '\\' and control characters are
// escaped, and every byte from 0x7F up becomes \u00XX (the byte's value),
// so the result is always valid JSON.
std::string JsonQuote(const std::string &text);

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
  void Bool(bool value);
  void Null();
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
