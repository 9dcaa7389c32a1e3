#include "diagram/position_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quillmap::diagram {
namespace {

using namespace std::string_literals;

// Names that agree in their first eight bytes, in their length, or differ only by a NUL
// must all stay apart; the last position given to a name wins.
TEST(PositionTable, KeepsEveryNameApartByItsBytes) {
  const std::vector<std::string> names = {
      "",          "a",          "a\0"s,
      "\0"s,       "abcdefgh",   "abcdefgh1",
      "abcdefgh2", "abcdefghij", "a long name that no small-string buffer holds",
  };
  PositionTable table;
  for (std::size_t i = 0; i < names.size(); ++i) {
    table.insert_or_assign(names[i], {static_cast<double>(i), 0});
  }
  table.insert_or_assign(names[1], {100, 7});

  ASSERT_EQ(table.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_TRUE(table.contains(names[i])) << i;
    EXPECT_EQ(table.at(names[i]).x, i == 1 ? 100 : static_cast<double>(i)) << i;
  }
  EXPECT_EQ(table.at("a").y, 7);
  EXPECT_EQ(table.find("abcdefgh3"), table.end());
  EXPECT_EQ(table.find("b"), table.end());
  EXPECT_THROW((void)table.at("b"), std::out_of_range);
}

TEST(PositionTable, GrowsPastWhatWasReservedAndVisitsEachEntryOnce) {
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) names.push_back("s" + std::to_string(i));
  PositionTable table;
  table.reserve(10);
  for (int i = 0; i < 1000; ++i) {
    table.insert_or_assign(names[static_cast<std::size_t>(i)], {static_cast<double>(i), -1});
  }
  ASSERT_EQ(table.size(), 1000u);
  EXPECT_EQ(table.at("s999").x, 999);
  EXPECT_EQ(table.at("s0").x, 0);
  std::size_t visited = 0;
  double sum = 0;
  for (const PositionEntry& entry : table) {
    ++visited;
    sum += entry.second.x;
  }
  EXPECT_EQ(visited, 1000u);
  EXPECT_EQ(sum, 999.0 * 1000 / 2);
  const PositionTable empty;
  EXPECT_EQ(empty.find("s0"), empty.end());
}

}  // namespace
}  // namespace quillmap::diagram
