// The shared JSON test suite, each file's bytes read as a value held by a transition (read
// in full) and as a value under an unknown top-level key (skipped).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "format/reading.hpp"

namespace quillmap::format {
namespace {

using testing::outcome;

const std::filesystem::path kSuite =
    std::filesystem::path(QUILLMAP_CONFORMANCE_DIR) / "json-test-suite";

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The value starts a line of its own, so positions inside it read as its own lines.
std::string held(const std::string& value) {
  return "{\"states\":[],\"accept\":[],\"start\":\"a\",\"transitions\":[{\"type\":\"straight\","
         "\"from\":\"a\",\"to\":\"a\",\"label\":\"x\",\"extra\":\n" +
         value + "\n}]}";
}
std::string skipped(const std::string& value) {
  return "{\"states\":[],\"accept\":[],\"start\":\"a\",\"transitions\":[],\"extra\":\n" + value +
         "\n}";
}

bool is_json_text_message(const std::string& text) {
  static const std::set<std::string> messages = {
      "EOF while parsing a list",
      "EOF while parsing an object",
      "EOF while parsing a string",
      "EOF while parsing a value",
      "expected `:`",
      "expected `,` or `]`",
      "expected `,` or `}`",
      "expected ident",
      "expected value",
      "invalid escape",
      "invalid number",
      "number out of range",
      "invalid unicode code point",
      "control character (\\u0000-\\u001F) found while parsing a string",
      "key must be a string",
      "lone leading surrogate in hex escape",
      "trailing comma",
      "trailing characters",
      "unexpected end of hex escape",
      "recursion limit exceeded",
  };
  const std::size_t at = text.find(" at line ");
  return at != std::string::npos && messages.count(text.substr(0, at)) == 1;
}

// Inputs the suite leaves to the implementation, and how this reader takes them.
struct Leeway {
  bool held_accepted;
  bool skipped_accepted;
};
const std::map<std::string, Leeway> kImplementationDefined = {
    // Magnitude: too small reads as zero; too large is out of range, unless skipped.
    {"i_number_double_huge_neg_exp.json", {true, true}},
    {"i_number_real_underflow.json", {true, true}},
    {"i_number_huge_exp.json", {false, true}},
    {"i_number_neg_int_huge_exp.json", {false, true}},
    {"i_number_pos_double_huge_exp.json", {false, true}},
    {"i_number_real_neg_overflow.json", {false, true}},
    {"i_number_real_pos_overflow.json", {false, true}},
    // Integers past 64 bits become floating-point numbers.
    {"i_number_too_big_neg_int.json", {true, true}},
    {"i_number_too_big_pos_int.json", {true, true}},
    {"i_number_very_big_negative_int.json", {true, true}},
    // Surrogate escapes must pair up in read strings; skipped strings do not pair them.
    {"i_object_key_lone_2nd_surrogate.json", {false, true}},
    {"i_string_1st_surrogate_but_2nd_missing.json", {false, true}},
    {"i_string_1st_valid_surrogate_2nd_invalid.json", {false, true}},
    {"i_string_incomplete_surrogate_and_escape_valid.json", {false, true}},
    {"i_string_incomplete_surrogate_pair.json", {false, true}},
    {"i_string_incomplete_surrogates_escape_valid.json", {false, true}},
    {"i_string_invalid_lonely_surrogate.json", {false, true}},
    {"i_string_invalid_surrogate.json", {false, true}},
    {"i_string_inverted_surrogates_U+1D11E.json", {false, true}},
    {"i_string_lone_second_surrogate.json", {false, true}},
    // Read strings must be UTF-8; skipped strings are not checked.
    {"i_string_UTF-8_invalid_sequence.json", {false, true}},
    {"i_string_UTF8_surrogate_U+D800.json", {false, true}},
    {"i_string_invalid_utf-8.json", {false, true}},
    {"i_string_iso_latin_1.json", {false, true}},
    {"i_string_lone_utf8_continuation_byte.json", {false, true}},
    {"i_string_not_in_unicode_range.json", {false, true}},
    {"i_string_overlong_sequence_2_bytes.json", {false, true}},
    {"i_string_overlong_sequence_6_bytes.json", {false, true}},
    {"i_string_overlong_sequence_6_bytes_null.json", {false, true}},
    {"i_string_truncated-utf-8.json", {false, true}},
    // Only UTF-8 without a byte order mark is JSON text here.
    {"i_string_UTF-16LE_with_BOM.json", {false, false}},
    {"i_string_utf16BE_no_BOM.json", {false, false}},
    {"i_string_utf16LE_no_BOM.json", {false, false}},
    {"i_structure_UTF-8_BOM_empty_object.json", {false, false}},
    // 500 levels pass the nesting limit of read values; skipped values have none.
    {"i_structure_500_nested_arrays.json", {false, true}},
};

TEST(Conformance, EveryCaseOfTheSuite) {
  if (!std::filesystem::exists(kSuite)) {
    GTEST_SKIP() << "no JSON conformance cases at " << kSuite
                 << ": copy the test_parsing folder of github.com/nst/JSONTestSuite there";
  }
  std::size_t seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kSuite)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".json") continue;
    ++seen;
    const std::string value = contents(entry.path());
    const std::string as_held = outcome(held(value));
    const std::string as_skipped = outcome(skipped(value));
    switch (name.front()) {
      case 'y':
        EXPECT_EQ(as_held, "ok") << name;
        EXPECT_EQ(as_skipped, "ok") << name;
        break;
      case 'n':
        EXPECT_TRUE(is_json_text_message(as_held)) << name << ": " << as_held;
        EXPECT_TRUE(is_json_text_message(as_skipped)) << name << ": " << as_skipped;
        break;
      default: {
        const auto leeway = kImplementationDefined.find(name);
        ASSERT_NE(leeway, kImplementationDefined.end()) << "no reading settled for " << name;
        if (leeway->second.held_accepted) {
          EXPECT_EQ(as_held, "ok") << name;
        } else {
          EXPECT_TRUE(is_json_text_message(as_held)) << name << ": " << as_held;
        }
        if (leeway->second.skipped_accepted) {
          EXPECT_EQ(as_skipped, "ok") << name;
        } else {
          EXPECT_TRUE(is_json_text_message(as_skipped)) << name << ": " << as_skipped;
        }
      }
    }
  }
  EXPECT_GT(seen, 300u);
}

}  // namespace
}  // namespace quillmap::format
