// The JSON text under the document: messages and positions of read, held and skipped values.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "format/reading.hpp"

namespace quillmap::format {
namespace {

using testing::outcome;

// Each context puts the value at the start of line 2, so a column inside the value is its
// byte number; the line feed after the value is line 3, column 0.
constexpr std::string_view kHeldHead =
    "{\"states\":[],\"accept\":[],\"start\":\"a\",\"transitions\":[{\"type\":\"straight\","
    "\"from\":\"a\",\"to\":\"a\",\"label\":\"x\",\"extra\":\n";
constexpr std::string_view kSkippedHead =
    "{\"states\":[],\"accept\":[],\"start\":\"a\",\"transitions\":[],\"extra\":\n";
constexpr std::string_view kStartHead =
    "{\"states\":[],\"accept\":[],\"transitions\":[],\"start\":\n";

std::string held(std::string_view value) {
  return std::string(kHeldHead) + std::string(value) + "\n}]}";
}
std::string skipped(std::string_view value) {
  return std::string(kSkippedHead) + std::string(value) + "\n}";
}

struct ContextCase {
  std::string_view value;
  std::string_view held;     // as a member of a transition: read in full
  std::string_view skipped;  // under an unknown top-level key: lenient
};

TEST(JsonText, HeldAndSkippedValues) {
  const ContextCase cases[] = {
      {"[1 2]", "expected `,` or `]` at line 2 column 4", "expected `,` or `]` at line 2 column 4"},
      {"{\"a\" 1}", "expected `:` at line 2 column 6", "expected `:` at line 2 column 6"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 2 column 8",
       "expected `,` or `}` at line 2 column 8"},
      {"{1:2}", "key must be a string at line 2 column 2",
       "key must be a string at line 2 column 2"},
      {"{,}", "key must be a string at line 2 column 2", "key must be a string at line 2 column 2"},
      {"[,1]", "expected value at line 2 column 2", "expected value at line 2 column 2"},
      {"nulx", "expected ident at line 2 column 4", "expected ident at line 2 column 4"},
      {"tRue", "expected ident at line 2 column 2", "expected ident at line 2 column 2"},
      {"@", "expected value at line 2 column 1", "expected value at line 2 column 1"},
      {"NaN", "expected value at line 2 column 1", "expected value at line 2 column 1"},
      {"'a'", "expected value at line 2 column 1", "expected value at line 2 column 1"},
      {"+1", "expected value at line 2 column 1", "expected value at line 2 column 1"},
      {".5", "expected value at line 2 column 1", "expected value at line 2 column 1"},
      // Trailing commas: read arrays and objects name them, skipped ones want a value or key.
      {"[1,]", "trailing comma at line 2 column 4", "expected value at line 2 column 4"},
      {"[1, \n]", "trailing comma at line 3 column 1", "expected value at line 3 column 1"},
      {"{\"a\":1,}", "trailing comma at line 2 column 8",
       "key must be a string at line 2 column 8"},
      // Numbers.
      {"-a", "invalid number at line 2 column 2", "invalid number at line 2 column 2"},
      {"01", "invalid number at line 2 column 2", "invalid number at line 2 column 2"},
      {"-01", "invalid number at line 2 column 3", "invalid number at line 2 column 3"},
      {"1.e3", "invalid number at line 2 column 3", "invalid number at line 2 column 3"},
      {"1e+x", "invalid number at line 2 column 4", "invalid number at line 2 column 4"},
      {"[1.5E-3, -0, 0, 18446744073709551616, -9223372036854775809]", "ok", "ok"},
      {"1e400", "number out of range at line 3 column 0", "ok"},
      {"-1e400", "number out of range at line 3 column 0", "ok"},
      {"[1e400]", "number out of range at line 2 column 7", "ok"},
      {"1e2147483647", "number out of range at line 3 column 0", "ok"},
      {"1e2147483648", "number out of range at line 2 column 12", "ok"},
      {"[0.001e2147483649]", "number out of range at line 2 column 17", "ok"},
      {"[0e2147483648, 0.0e99999999999, 1e-2147483648, 1e-400]", "ok", "ok"},
      // Strings.
      {"\"a\tb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 3",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 3"},
      {"\"a\nb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 3 column 0",
       "control character (\\u0000-\\u001F) found while parsing a string at line 3 column 0"},
      {"\"\\t\\\"\\\\\\/\\b\\f\\n\\r\\u00e9\x7f\"", "ok", "ok"},
      {"\"\\x\"", "invalid escape at line 2 column 3", "invalid escape at line 2 column 3"},
      {"\"\\U0041\"", "invalid escape at line 2 column 3", "invalid escape at line 2 column 3"},
      {"\"\\u12G4\"", "invalid escape at line 2 column 6", "invalid escape at line 2 column 6"},
      {"\"\xff\"", "invalid unicode code point at line 2 column 3", "ok"},
      {"\"ab\xc3\"", "invalid unicode code point at line 2 column 5", "ok"},
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 2 column 5", "ok"},
      {"\"\xc0\xaf\"", "invalid unicode code point at line 2 column 4", "ok"},
      {"\"\xf4\x90\x80\x80\"", "invalid unicode code point at line 2 column 6", "ok"},
      {"\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"", "ok", "ok"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 2 column 7", "ok"},
      {"\"\\ud800\"", "unexpected end of hex escape at line 2 column 8", "ok"},
      {"\"\\ud800x\"", "unexpected end of hex escape at line 2 column 8", "ok"},
      {"\"\\ud800\\n\"", "unexpected end of hex escape at line 2 column 9", "ok"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 2 column 13", "ok"},
      {"\"\\ud800\\ud800\"", "lone leading surrogate in hex escape at line 2 column 13", "ok"},
      {"\"\\ud83d\\ude00\"", "ok", "ok"},
      {"{\"\\udc00\": 1}", "lone leading surrogate in hex escape at line 2 column 8", "ok"},
      {"{\"a\": [true, false, null, {}, [], \"\"], \"a\": 2}", "ok", "ok"},
  };
  for (const ContextCase& c : cases) {
    EXPECT_EQ(outcome(held(c.value)), c.held) << c.value;
    EXPECT_EQ(outcome(skipped(c.value)), c.skipped) << c.value;
  }
}

TEST(JsonText, InputCutOffInsideAValue) {
  const ContextCase cases[] = {
      {"", "EOF while parsing a value at line 2 column 0",
       "EOF while parsing a value at line 2 column 0"},
      {"[", "EOF while parsing a list at line 2 column 1",
       "EOF while parsing a list at line 2 column 1"},
      {"[1", "EOF while parsing a list at line 2 column 2",
       "EOF while parsing a list at line 2 column 2"},
      {"[1,", "EOF while parsing a value at line 2 column 3",
       "EOF while parsing a value at line 2 column 3"},
      {"{", "EOF while parsing an object at line 2 column 1",
       "EOF while parsing an object at line 2 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 2 column 4",
       "EOF while parsing an object at line 2 column 4"},
      {"{\"a\":", "EOF while parsing a value at line 2 column 5",
       "EOF while parsing a value at line 2 column 5"},
      {"{\"a\":1", "EOF while parsing an object at line 2 column 6",
       "EOF while parsing an object at line 2 column 6"},
      {"{\"a\":1,", "EOF while parsing a value at line 2 column 7",
       "EOF while parsing an object at line 2 column 7"},
      {"\"ab", "EOF while parsing a string at line 2 column 3",
       "EOF while parsing a string at line 2 column 3"},
      {"\"\\", "EOF while parsing a string at line 2 column 2",
       "EOF while parsing a string at line 2 column 2"},
      {"\"\\u12", "EOF while parsing a string at line 2 column 5",
       "EOF while parsing a string at line 2 column 5"},
      {"\"\\ud800", "EOF while parsing a string at line 2 column 7",
       "EOF while parsing a string at line 2 column 7"},
      {"nu", "EOF while parsing a value at line 2 column 2",
       "EOF while parsing a value at line 2 column 2"},
      {"-", "EOF while parsing a value at line 2 column 1", "invalid number at line 2 column 1"},
      {"1.", "EOF while parsing a value at line 2 column 2", "invalid number at line 2 column 2"},
      {"1e", "EOF while parsing a value at line 2 column 2", "invalid number at line 2 column 2"},
      {"1e-", "EOF while parsing a value at line 2 column 3", "invalid number at line 2 column 3"},
      {"1", "EOF while parsing an object at line 2 column 1",
       "EOF while parsing an object at line 2 column 1"},
  };
  for (const ContextCase& c : cases) {
    EXPECT_EQ(outcome(std::string(kHeldHead) + std::string(c.value)), c.held) << c.value;
    EXPECT_EQ(outcome(std::string(kSkippedHead) + std::string(c.value)), c.skipped) << c.value;
  }
}

TEST(JsonText, DescriptionsOfAReadValue) {
  struct Case {
    std::string_view value;
    std::string_view expected;
  };
  const Case cases[] = {
      {"18446744073709551615",
       "integer `18446744073709551615`, expected a string at line 3 column 0"},
      {"18446744073709551616",
       "floating point `18446744073709552000`, expected a string at line 3 column 0"},
      {"-9223372036854775808",
       "integer `-9223372036854775808`, expected a string at line 3 column 0"},
      {"-9223372036854775809",
       "floating point `-9223372036854776000`, expected a string at line 3 column 0"},
      {"0", "integer `0`, expected a string at line 3 column 0"},
      {"-0.0", "floating point `-0`, expected a string at line 3 column 0"},
      {"2.5", "floating point `2.5`, expected a string at line 3 column 0"},
      {"1E+2", "floating point `100`, expected a string at line 3 column 0"},
      {"1.5e-7", "floating point `0.00000015`, expected a string at line 3 column 0"},
      {"-1e-400", "floating point `-0`, expected a string at line 3 column 0"},
      {"1e-10", "floating point `0.0000000001`, expected a string at line 3 column 0"},
      {"1e23", "floating point `100000000000000000000000`, expected a string at line 3 column 0"},
      {"false", "boolean `false`, expected a string at line 2 column 5"},
      {"[\"a\"]", "sequence, expected a string at line 2 column 1"},
      {"{\"a\": 1}", "map, expected a string at line 2 column 1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(std::string(kStartHead) + std::string(c.value) + "\n}"),
              "invalid type: " + std::string(c.expected))
        << c.value;
  }
}

TEST(JsonText, DescriptionsOfStringsEscapeWhatTheyShow) {
  struct Case {
    std::string_view value;
    std::string_view description;
  };
  const Case cases[] = {
      {"\"idle\"", "string \"idle\""},
      {"\"a\\\"b\\\\c\"", "string \"a\\\"b\\\\c\""},
      {"\"\\t\\r\\n\"", "string \"\\t\\r\\n\""},
      {"\"\\u0001\\b\\f\\u001f\\u007f\\u0080\\u009f\\u00a0\"",
       "string \"\\u{1}\\u{8}\\u{c}\\u{1f}\\u{7f}\\u{80}\\u{9f}\xc2\xa0\""},
      {"\"\\/\xc3\xa9\\ud83d\\ude00\"", "string \"/\xc3\xa9\xf0\x9f\x98\x80\""},
      {"\"\"", "string \"\""},
  };
  for (const Case& c : cases) {
    const std::string expected =
        "invalid type: " + std::string(c.description) + ", expected a sequence at line 1 column ";
    const std::string got = outcome("{\"states\":" + std::string(c.value) + "}");
    EXPECT_EQ(got.substr(0, expected.size()), expected) << c.value;
  }
}

TEST(JsonText, PositionsCountBytes) {
  struct Case {
    std::string_view document;
    std::string_view expected;
  };
  const Case cases[] = {
      {"\r\n", "EOF while parsing a value at line 2 column 0"},
      {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},
      {"\x0c{}", "expected value at line 1 column 1"},
      // The carriage return belongs to its line; the number it ends is placed there.
      {"{\r\n\"start\": 5\r\n}",
       "invalid type: integer `5`, expected a string at line 2 column 11"},
      {"{\r\n\"states\": []\r\nx", "expected `,` or `}` at line 3 column 1"},
      // Two bytes for the e with acute accent, one for a tab, six for an escape.
      {"{\"states\":[[\"\xc3\xa9\", 5]]}",
       "invalid type: integer `5`, expected a string at line 1 column 20"},
      {"{\"states\":[[\t\"\\u00e9\", 5]]}",
       "invalid type: integer `5`, expected a string at line 1 column 25"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.document), c.expected) << c.document;
}

std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonText, NestingLimitOfHeldValues) {
  // The document, the transitions array and the transition hold three of the 127 levels.
  EXPECT_EQ(outcome(held(nested_arrays(124))), "ok");
  EXPECT_EQ(outcome(held(nested_arrays(125))), "recursion limit exceeded at line 2 column 125");
  std::string objects;
  for (int i = 0; i < 125; ++i) objects += "{\"a\":";
  objects += "1" + std::string(125, '}');
  EXPECT_EQ(outcome(held(objects)), "recursion limit exceeded at line 2 column 621");
  EXPECT_EQ(outcome(held(objects.substr(5, objects.size() - 6))), "ok");
  // Closing a level gives it back: two deep members one after the other both read.
  EXPECT_EQ(outcome(held(nested_arrays(124) + ", \"more\": " + nested_arrays(124))), "ok");
  // The array forms count the same way.
  EXPECT_EQ(
      outcome("[[], [], \"a\", [[\"straight\", \"a\", \"a\", \"x\", " + nested_arrays(125) + "]]]"),
      "recursion limit exceeded at line 1 column 168");
}

TEST(JsonText, SkippedValuesHaveNoNestingLimit) {
  constexpr std::size_t depth = 1'000'000;
  EXPECT_EQ(outcome(skipped(nested_arrays(depth))), "ok");
  std::string objects;
  objects.reserve(depth * 8);
  for (std::size_t i = 0; i < depth; ++i) objects += "{\"a\":[";
  objects += "1";
  for (std::size_t i = 0; i < depth; ++i) objects += "]}";
  EXPECT_EQ(outcome(skipped(objects)), "ok");
  EXPECT_EQ(outcome(std::string(kSkippedHead) + std::string(depth, '[')),
            "EOF while parsing a list at line 2 column 1000000");
}

}  // namespace
}  // namespace quillmap::format
