#include "text/control_escapes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quillmap::text {
namespace {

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
}  // namespace quillmap::text

namespace quillmap::text {
namespace {

// What reaches a terminal from outside the machine's own text: raw bytes of a file's name and
// the characters that turn the rest of a line around are written out too.
TEST(TerminalEscapes, WritesOutRawBytesAndBidirectionalControlsAsWell) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  const Case cases[] = {
      {"plain \xc3\xa9", "plain \xc3\xa9"},
      {"a\x9b"
       "2J",
       "a\\x{9b}2J"},
      {"\xff\xfe", "\\x{ff}\\x{fe}"},
      {"\xe2\x80\xae"
       "txt.exe",
       "\\u{202e}txt.exe"},
      {"\xe2\x81\xa6x\xe2\x81\xa9", "\\u{2066}x\\u{2069}"},
      {"tab\tand \xc2\x9b", "tab\\tand \\u{9b}"},
      // U+2028 and U+200F are not among the controls that reorder a line.
      {"\xe2\x80\xa8\xe2\x80\x8f", "\xe2\x80\xa8\xe2\x80\x8f"},
      // Escaped once, the text stays as it is.
      {"a\\x{9b}\\u{202e}", "a\\x{9b}\\u{202e}"},
  };
  for (const Case& c : cases) {
    std::string out;
    append_escaping_terminal_controls(out, c.text);
    EXPECT_EQ(out, c.expected) << c.expected;
  }
}

}  // namespace
}  // namespace quillmap::text
