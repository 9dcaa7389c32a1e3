/*
 * Checks find_editor_places, which turns byte offsets into lines and columns that both count from
 * 1. It fills an array of places that runs parallel to the array of offsets. The first test asks
 * for one offset at a time, one rule per row; the other two pass ascending offsets with a repeat
 * in a single call, first over mixed line ends and then over line feeds alone.
 */
#include "text/editor_places.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace quillmap::text {
namespace {

TEST(EditorPlaces, CountLinesByEveryLineEndAndColumnsByCharacter) {
  struct Case {
    std::string_view what;
    std::string_view text;
    std::uint64_t offset;
    EditorPlace expected;
  };
  const Case cases[] = {
      {"the first byte", "abc", 0, {1, 1}},
      {"line feeds", "a\nbc\nd", 5, {3, 1}},
      {"carriage returns alone", "ab\rcd\re", 4, {2, 2}},
      {"carriage return and line feed as one end", "a\r\nb\r\n\r\nc", 8, {4, 1}},
      {"the line feed of a pair stays on its line", "ab\r\nc", 3, {1, 4}},
      {"a tab is one column", "\t\tx", 2, {1, 3}},
      {"a character of two bytes is one column", "\xc3\xa9x", 2, {1, 2}},
      {"and of four bytes", "\xf0\x9f\x98\x80x", 4, {1, 2}},
      {"past the end", "ab\n", 9, {2, 1}},
      {"an empty text", "", 0, {1, 1}},
  };
  for (const Case& c : cases) {
    const std::uint64_t offsets[] = {c.offset};
    EditorPlace places[1];
    find_editor_places(c.text, offsets, places);
    EXPECT_EQ(places[0].line, c.expected.line) << c.what;
    EXPECT_EQ(places[0].column, c.expected.column) << c.what;
  }
}

TEST(EditorPlaces, PlacesManyOffsetsInOnePass) {
  const std::string_view text = "ab\rc\r\nd\n\xc3\xa9z";
  const std::vector<std::uint64_t> offsets = {0, 1, 3, 4, 6, 10, 10};
  std::vector<EditorPlace> places(offsets.size());
  find_editor_places(text, offsets, places);
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> expected = {
      {1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {4, 2}, {4, 2}};
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    EXPECT_EQ(places[i].line, expected[i].first) << i;
    EXPECT_EQ(places[i].column, expected[i].second) << i;
  }
}

// A text without carriage returns is counted a line at a time, not a byte at a time.
TEST(EditorPlaces, PlacesManyOffsetsInATextOfLineFeedsAlone) {
  // The literal is split before the c because a hex escape takes in every hex digit that follows,
  // and \x80c would be one escape.
  const std::string_view text =
      "a\xc3\xa9\nb\n\n\xf0\x9f\x98\x80"
      "c";
  const std::vector<std::uint64_t> offsets = {0, 3, 4, 6, 7, 11, 11, 20};
  std::vector<EditorPlace> places(offsets.size());
  find_editor_places(text, offsets, places);
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> expected = {
      {1, 1}, {1, 3}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {4, 2}, {4, 3}};
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    EXPECT_EQ(places[i].line, expected[i].first) << i;
    EXPECT_EQ(places[i].column, expected[i].second) << i;
  }
}

}  // namespace
}  // namespace quillmap::text
