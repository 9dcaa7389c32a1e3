#include "format/value_description.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quillmap::format {
namespace {

// The exponent of the shortest form decides where the digits go; it once was read past the
// end of the formatted text, which only a memory checker shows reliably.
TEST(DescribeFloat, PlacesTheShortestDigitsByTheirExponent) {
  struct Case {
    double value;
    std::string expected;
  };
  const Case cases[] = {
      {223e-37, "floating point `0.0000000000000000000000000000000000223`"},
      {1.5e-7, "floating point `0.00000015`"},
      {-2.5, "floating point `-2.5`"},
      {123456.0, "floating point `123456`"},
      {1e22, "floating point `10000000000000000000000`"},
      {5e-324, "floating point `0." + std::string(323, '0') + "5`"},
      {1.7976931348623157e308, "floating point `17976931348623157" + std::string(292, '0') + "`"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe_float(c.value), c.expected) << c.value;
}

// Names quoted in messages: every control character takes the form a string description gives
// it, and nothing else changes, so a name cannot break the message's line or reach the terminal
// as a command.
TEST(EscapingControls, WritesControlCharactersOutAndLeavesEverythingElse) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  const Case cases[] = {
      {"idle", "idle"},
      {"\x1b[2J\x1b]0;owned\x07", "\\u{1b}[2J\\u{1b}]0;owned\\u{7}"},
      {std::string_view("a\0b", 3), "a\\u{0}b"},
      {"\x01\x08\x0b\x0c\x1f", "\\u{1}\\u{8}\\u{b}\\u{c}\\u{1f}"},
      {"tab\there", "tab\\there"},
      {"two\nlines\r\n", "two\\nlines\\r\\n"},
      {"del\x7f", "del\\u{7f}"},
      // U+0080, U+0085 (next line) and U+009B (the one-byte control sequence introducer).
      {"\xc2\x80\xc2\x85[2J\xc2\x9b", "\\u{80}\\u{85}[2J\\u{9b}"},
      // U+00A0 just past the C1 range, é, and U+0105 and U+2028, whose forms hold a byte of
      // 0x80 to 0x9f after another lead byte, stay as they are.
      {"\xc2\xa0\xc3\xa9\xc4\x85\xe2\x80\xa8", "\xc2\xa0\xc3\xa9\xc4\x85\xe2\x80\xa8"},
      {"it's \"quoted\" \\ `ticked`", "it's \"quoted\" \\ `ticked`"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string out = "kept ";
    append_escaping_controls(out, c.text);
    EXPECT_EQ(out, "kept " + std::string(c.expected)) << c.expected;
  }
}

}  // namespace
}  // namespace quillmap::format
