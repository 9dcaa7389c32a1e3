// The edits of a machine's tests: a word added, taken out and changed, with the member and its
// lists made when missing, each the fewest edits with the rest of the text as written.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "api/picture_edits.hpp"
#include "api/text_edits.hpp"

namespace quillmap {
namespace {

// A specification on one line without a tests member, so an edit has to make both the member and
// the list.
constexpr std::string_view kNone =
    R"({"states": [["a"]], "accept": [], "start": "a", "transitions": []})";
// Spread over lines with its own indentation and item spacing, so an edit that reformatted
// anything around the changed word would show in the comparison.
constexpr std::string_view kSome =
    "{\n  \"states\": [[\"a\"]], \"accept\": [], \"start\": \"a\", \"transitions\": [],\n"
    "  \"tests\": {\n    \"accepted\": [\"1\", \"11\"],\n    \"rejected\": [\"0\"]\n  }\n}";

TEST(TestEdits, AddTakeOutAndChangeWordsOfTheTests) {
  using K = PictureEdit::Kind;
  // One edit and the whole text it must leave. The list goes into the edit's name, the word into
  // its label and to_list into its to_name; to_list matters to the SetTest rows, where naming the
  // other list moves the word.
  struct Case {
    std::string_view why;
    std::string_view json;
    K kind;
    std::string_view list;
    std::size_t index;
    std::string_view word;
    std::string_view to_list;
    std::string_view expected;  // empty: no edit
  };
  // The index counts from 0 within the named list: removing accepted 0 from ["1", "11"] leaves
  // ["11"], and setting accepted 1 replaces "11". The AddTest row on that list also passes 0, yet
  // its word lands third, at the end. In the first row the word a"b must come out with its quote
  // escaped as JSON needs.
  const Case cases[] = {
      {"no tests yet: the member is made", kNone, K::AddTest, "rejected", 0, "a\"b", "",
       R"({"states": [["a"]], "accept": [], "start": "a", "transitions": [], "tests": {"rejected": ["a\"b"]}})"},
      {"a word added at the end of its list, as its items are spaced", kSome, K::AddTest,
       "accepted", 0, "111", "",
       "{\n  \"states\": [[\"a\"]], \"accept\": [], \"start\": \"a\", \"transitions\": [],\n"
       "  \"tests\": {\n    \"accepted\": [\"1\", \"11\", \"111\"],\n    \"rejected\": [\"0\"]\n  "
       "}\n}"},
      {"a word taken out with its comma", kSome, K::RemoveTest, "accepted", 0, "", "",
       "{\n  \"states\": [[\"a\"]], \"accept\": [], \"start\": \"a\", \"transitions\": [],\n"
       "  \"tests\": {\n    \"accepted\": [\"11\"],\n    \"rejected\": [\"0\"]\n  }\n}"},
      {"a word rewritten in place", kSome, K::SetTest, "accepted", 1, "ε", "accepted",
       "{\n  \"states\": [[\"a\"]], \"accept\": [], \"start\": \"a\", \"transitions\": [],\n"
       "  \"tests\": {\n    \"accepted\": [\"1\", \"ε\"],\n    \"rejected\": [\"0\"]\n  }\n}"},
      {"a word moved to the other list, its only word", kSome, K::SetTest, "rejected", 0, "0",
       "accepted",
       "{\n  \"states\": [[\"a\"]], \"accept\": [], \"start\": \"a\", \"transitions\": [],\n"
       "  \"tests\": {\n    \"accepted\": [\"1\", \"11\", \"0\"],\n    \"rejected\": []\n  }\n}"},
      {"a list made beside the other", R"({"tests": {"accepted": []}})", K::AddTest, "rejected", 0,
       "b", "", R"({"tests": {"accepted": [], "rejected": ["b"]}})"},
      {"no such word", kSome, K::RemoveTest, "rejected", 1, "", "", ""},
      {"no such list", kSome, K::AddTest, "maybe", 0, "x", "", ""},
      {"the same word is no change", kSome, K::SetTest, "rejected", 0, "0", "rejected", ""},
      {"tests that are no object are left alone", R"({"tests": []})", K::AddTest, "accepted", 0,
       "x", "", ""},
  };
  for (const Case& c : cases) {
    // Names the row in a failure, since all rows share the same assertion.
    SCOPED_TRACE(c.why);
    PictureEdit edit;
    edit.kind = c.kind;
    edit.name = c.list;
    edit.index = c.index;
    edit.label = c.word;
    edit.to_name = c.to_list;
    const std::vector<TextEdit> edits = picture_edits(c.json, Options{}, edit);
    // Applying no edits would give back the input, so an empty list is turned into an empty string
    // instead. That way a row expecting no edit fails even if an edit is returned that leaves the
    // text as it was.
    EXPECT_EQ(edits.empty() ? std::string() : apply_edits(c.json, edits), c.expected);
  }
}

}  // namespace
}  // namespace quillmap
