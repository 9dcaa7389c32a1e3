/*
 * Checks append_tex_text, which appends a name to a string as TeX source that prints it literally.
 * On success it returns an empty optional; when it meets a character it refuses, it returns that
 * character and leaves the string as it was. The first test covers what is rewritten, passed
 * through or dropped, the second what is refused.
 */
#include "text/tex_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace quillmap::text {
namespace {

struct Case {
  std::string_view text;
  std::string_view tex;
};

// Each row a way a name could run a command, break the picture or print the wrong thing.
TEST(TexText, PrintsEveryCharacterAsText) {
  // The {} after a command ends its name, so the letters of "input" cannot join \textbackslash.
  // After a hyphen, quote or comma it keeps neighbours from merging into a ligature, as -- would
  // into a dash. DEL and U+0085 are dropped, not refused.
  const Case cases[] = {
      {"plain name 1", "plain name 1"},
      {"\\input{/etc/passwd}", "\\textbackslash{}input\\{/etc/passwd\\}"},
      {"\\write18{rm -rf}", "\\textbackslash{}write18\\{rm -{}rf\\}"},
      {"\\catcode`\\{=1", "\\textbackslash{}catcode`{}\\textbackslash{}\\{=1"},
      {"#$%&_", "\\#\\$\\%\\&\\_"},
      {"~^", "\\textasciitilde{}\\textasciicircum{}"},
      {"<a|b>", "\\textless{}a\\textbar{}b\\textgreater{}"},
      {"\"q\"", "\\char34{}q\\char34{}"},
      {"a--b ``c'' !` ?`,,", "a-{}-{}b `{}`{}c'{}'{} !{}`{} ?{}`{},{},{}"},
      {"a\tb\nc\rd", "a b c d"},
      {"\xce\xb5 \xe2\x86\x92 q", "\\ensuremath{\\varepsilon} \\ensuremath{\\rightarrow} q"},
      {"caf\xc3\xa9 \xe4\xb8\xad", "caf\xc3\xa9 \xe4\xb8\xad"},
      {"a\x7f\xc2\x85z", "az"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string out = "kept:";
    EXPECT_EQ(append_tex_text(out, c.text), std::nullopt) << c.text;
    EXPECT_EQ(out, "kept:" + std::string(c.tex)) << c.text;
  }
}

TEST(TexText, RefusesWhatAnSvgFileCannotHoldAndAppendsNothing) {
  // The length is given for the first text because a plain literal would end at its zero byte.
  const std::pair<std::string_view, char32_t> cases[] = {
      {std::string_view("a\0b", 3), 0x00}, {"a\x01", 0x01}, {"\x1b[2J", 0x1B}, {"\x0b", 0x0B},
      {"x\xef\xbf\xbe", 0xFFFE},
  };
  for (const auto& [text, refused] : cases) {
    std::string out = "kept";
    EXPECT_EQ(append_tex_text(out, text), std::optional<char32_t>(refused));
    // In "a\x01" the good a comes before the refused character, and it must not be left behind
    // either.
    EXPECT_EQ(out, "kept");
  }
}

}  // namespace
}  // namespace quillmap::text
