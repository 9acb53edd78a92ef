// zelcheck's JSON: escaping of any byte a driver can hand back, and the
// writer's commas, nesting and indentation.
#include <gtest/gtest.h>

#include <string>

#include "json_writer.h"

namespace {

// Compares the exact text of JsonQuote, HexBytes and JsonWriter. JsonQuote reads each byte as a
// Windows-1252 character and writes ASCII only, so the result is valid JSON whatever bytes come
// in. JsonWriter builds its text in the order of the calls: within an object a Key goes before its
// value, each Begin needs its End, and Text is read after the last End.
struct QuoteCase {
  std::string Text;
  std::string Expected;
  const char *Reason;
};

TEST(JsonQuote, EscapesWhatJsonNeedsAndEveryByteOutsideAscii) {
  // The row with the embedded zero gives its length, since the bare literal would end at the A.
  const QuoteCase cases[] = {
      {"", "\"\"", "empty"},
      {"DLL Version = 1.0", "\"DLL Version = 1.0\"", "plain text stands"},
      {"say \"hi\"", "\"say \\\"hi\\\"\"", "quote"},
      {"C:\\ZEL\\", "\"C:\\\\ZEL\\\\\"", "backslash"},
      {"a/b", "\"a/b\"", "slash needs nothing"},
      {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\"", "the short escapes"},
      {"\x01\x1f", "\"\\u0001\\u001f\"", "other control characters"},
      {std::string("A\0B", 3), "\"A\\u0000B\"", "an embedded zero byte"},
      {"\x7f", "\"\\u007f\"", "DEL"},
      {"\xe9t\xe9", "\"\\u00e9t\\u00e9\"", "code page bytes: the byte's value"},
      {"\xc3\xa9", "\"\\u00c3\\u00a9\"", "UTF-8 bytes too: the text is not UTF-8"},
      {"\xff", "\"\\u00ff\"", "the highest byte"},
      {"\x80\x99\x9f", "\"\\u20ac\\u2122\\u0178\"",
       "Windows-1252's own characters: euro, trade mark, Y diaeresis"},
      {"\x81\x8d\x8f\x90\x9d", "\"\\u0081\\u008d\\u008f\\u0090\\u009d\"",
       "the five undefined bytes: the control character of the same value"},
      {"\xa0", "\"\\u00a0\"", "from 0xA0 up, Latin-1"},
  };
  for (const QuoteCase &c : cases) EXPECT_EQ(c.Expected, JsonQuote(c.Text)) << c.Reason;
}

TEST(JsonQuote, RawBytesInHex) {
  EXPECT_EQ("", HexBytes(""));
  // Two upper-case digits for each byte, with a blank between bytes and none at the end; the zero
  // byte does not end the text.
  EXPECT_EQ("41 00 E9 FF", HexBytes(std::string("A\0\xE9\xFF", 4)));
}

TEST(JsonWriter, SeparatesNestsAndIndents) {
  JsonWriter json;
  json.BeginObject();
  json.Key("name");
  json.String("Zel_Init");
  json.Key("empty");
  // Closed with nothing inside, an array stays [] without a line break.
  json.BeginArray();
  json.EndArray();
  json.Key("table");
  // true keeps the items on one line; the arrays and objects begun without it put each item on its
  // own line.
  json.BeginArray(true);
  json.Number(0);
  json.Number(-32768);
  json.Number(1);
  json.EndArray();
  json.Key("runs");
  json.BeginArray();
  json.BeginObject();
  json.Key("ok");
  json.Bool(true);
  json.Key("diff");
  json.Null();
  json.EndObject();
  // The comma must follow the closing brace of the object before it.
  json.Bool(false);
  json.EndArray();
  json.Key("none");
  json.BeginObject();
  json.EndObject();
  json.EndObject();
  EXPECT_EQ(
      "{\n"
      "  \"name\": \"Zel_Init\",\n"
      "  \"empty\": [],\n"
      "  \"table\": [0, -32768, 1],\n"
      "  \"runs\": [\n"
      "    {\n"
      "      \"ok\": true,\n"
      "      \"diff\": null\n"
      "    },\n"
      "    false\n"
      "  ],\n"
      "  \"none\": {}\n"
      "}\n",
      json.Text());
}

TEST(JsonWriter, DecimalsAsTheyAreNeeded) {
  JsonWriter json;
  json.BeginArray(true);
  // The second argument is the number of decimal places in the first: 1250 with 3 is 1.250, shown
  // as 1.25. Zeros at the end go, and so does a point with nothing after it, so 30000 gives 30.
  json.Decimal(500, 3);
  json.Decimal(30000, 3);
  json.Decimal(1250, 3);
  json.Decimal(0, 3);
  json.Decimal(41570, 3);
  json.EndArray();
  EXPECT_EQ("[0.5, 30, 1.25, 0, 41.57]\n", json.Text());
}

}  // namespace
