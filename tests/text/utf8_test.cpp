#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace quillmap::text {
namespace {

struct ReplacementCase {
  std::string_view bytes;
  std::string_view shown;
};

TEST(Utf8, ReplacesEachMaximalIllFormedSubpartWithOneReplacementCharacter) {
  const ReplacementCase cases[] = {
      {"plain", "plain"},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"\xff", "\xef\xbf\xbd"},
      {"a\xc3", "a\xef\xbf\xbd"},                                // truncated at the end
      {"\xe2\x82z", "\xef\xbf\xbdz"},                            // truncated three-byte form
      {"\xf0\x9f\x98", "\xef\xbf\xbd"},                          // truncated four-byte form
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},                  // overlong lead
      {"\xe0\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // overlong three-byte form
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // surrogate
      {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // above U+10FFFF
      {"\xf5\x80", "\xef\xbf\xbd\xef\xbf\xbd"},
      {"\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd"},       // lone continuations
      {"\xe2\x28\xa1", "\xef\xbf\xbd(\xef\xbf\xbd"},  // the subpart stops before '('
      // Past a whole word of ASCII and inside one.
      {"12345678\xe2\x82", "12345678\xef\xbf\xbd"},
      {"1234567\xc3\xa9 and more", "1234567\xc3\xa9 and more"},
      {"1234567\xc3 and more", "1234567\xef\xbf\xbd and more"},
  };
  for (const ReplacementCase& c : cases) {
    EXPECT_EQ(replace_invalid_utf8(c.bytes), c.shown) << c.shown;
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.shown) << c.shown;
  }
}

TEST(Utf8, CountsOneCharacterPerSubpart) {
  EXPECT_EQ(code_points("a\xc3\xa9\xe2\x82z\xff"),
            (std::u32string{U'a', 0xE9, 0xFFFD, U'z', 0xFFFD}));
}

}  // namespace
}  // namespace quillmap::text
