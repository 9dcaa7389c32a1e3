#include "diagram/position_table.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "support/crowding_names.hpp"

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
    ASSERT_NE(table.find(names[i]), table.end()) << i;
    EXPECT_EQ(table.at(names[i]).x, i == 1 ? 100 : static_cast<double>(i)) << i;
  }
  EXPECT_EQ(table.at("a").y, 7);
  EXPECT_EQ(table.find("abcdefgh3"), table.end());
  EXPECT_EQ(table.find("b"), table.end());
  EXPECT_THROW((void)table.at("b"), std::out_of_range);
}

TEST(PositionTable, GrowsPastWhatWasReservedAndVisitsEachEntryOnce) {
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) names.push_back(std::string("s").append(std::to_string(i)));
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
    sum += entry.position.x;
  }
  EXPECT_EQ(visited, 1000u);
  EXPECT_EQ(sum, 999.0 * 1000 / 2);
  const PositionTable empty;
  EXPECT_EQ(empty.find("s0"), empty.end());
}

// Whatever entries were found before, a lookup near them finds what find() finds: names next
// to the recent ones, far from them, sharing their first eight bytes, and names not there.
TEST(PositionTable, FindsNearRecentEntriesWhatFindFinds) {
  std::vector<std::string> names = {"abcdefgh1", "abcdefgh2", "abcdefgh", "a", ""};
  for (int i = 0; i < 40; ++i) names.push_back(std::string("s").append(std::to_string(i)));
  PositionTable table;
  for (std::size_t i = 0; i < names.size(); ++i) {
    table.insert_or_assign(names[i], {static_cast<double>(i), 0});
  }
  std::vector<std::string> asked = names;
  asked.insert(asked.end(), {"abcdefgh3", "abcdefg", "s40", "b"});
  for (std::size_t before = 0; before < names.size(); before += 3) {
    for (const std::string& name : asked) {
      PositionTable::RecentEntries recent;
      table.find_near(names[before], recent);
      const auto near = table.find_near(name, recent);
      ASSERT_EQ(near, table.find(name)) << name << " after " << names[before];
      if (near != table.end()) {
        EXPECT_EQ(recent.entries[0], table.index_of(near));
      }
    }
  }
}

// Known answers of SipHash-1-3 for the messages 00, 00 01, 00 01 02, ... under the zero key
// and the key 00 01 ... 0f: every length of the first and the second block, and eight blocks.
TEST(NameHash, IsSipHash13) {
  struct Case {
    NameKey key;
    std::size_t length;
    std::uint64_t expected;
  };
  constexpr NameKey kZero{0, 0};
  constexpr NameKey kCounting{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
  const Case cases[] = {
      {kZero, 0, 0xd1fba762150c532cULL},      {kZero, 7, 0x2f098ab0c751325aULL},
      {kZero, 8, 0xead411e67ebe2eeaULL},      {kZero, 15, 0xf30eb725bb91c9eaULL},
      {kZero, 16, 0x8972188433a5c5b7ULL},     {kCounting, 0, 0xabac0158050fc4dcULL},
      {kCounting, 1, 0xc9f49bf37d57ca93ULL},  {kCounting, 2, 0x82cb9b024dc7d44dULL},
      {kCounting, 3, 0x8bf80ab8e7ddf7fbULL},  {kCounting, 4, 0xcf75576088d38328ULL},
      {kCounting, 5, 0xdef9d52f49533b67ULL},  {kCounting, 6, 0xc50d2b50c59f22a7ULL},
      {kCounting, 7, 0xd3927d989bb11140ULL},  {kCounting, 8, 0x369095118d299a8eULL},
      {kCounting, 9, 0x25a48eb36c063de4ULL},  {kCounting, 10, 0x79de85ee92ff097fULL},
      {kCounting, 11, 0x70c118c1f94dc352ULL}, {kCounting, 12, 0x78a384b157b4d9a2ULL},
      {kCounting, 13, 0x306f760c1229ffa7ULL}, {kCounting, 14, 0x605aa111c0f95d34ULL},
      {kCounting, 15, 0xd320d86d2a519956ULL}, {kCounting, 16, 0xcc4fdd1a7d908b66ULL},
      {kCounting, 17, 0x9cf2689063dbd80cULL}, {kCounting, 63, 0x9d199062b7bbb3a8ULL},
  };
  std::string message;
  for (int i = 0; i < 64; ++i) message += static_cast<char>(i);
  for (const Case& c : cases) {
    EXPECT_EQ(name_hash(c.key, std::string_view(message).substr(0, c.length)), c.expected)
        << c.length;
  }
}

// The slots that looking up every name once visits, all told: about one and a half a name
// while the names are spread, with the square of their number when they crowd. The names are
// placed again in the order they were added, each in the first free slot from its own on, as
// the index placed them.
std::size_t probes_for_every_name(const PositionTable& table) {
  const std::size_t mask = table.slot_count() - 1;
  std::vector<bool> taken(table.slot_count());
  std::size_t probes = 0;
  for (const PositionEntry& entry : table) {
    std::size_t slot = name_hash(table.key(), entry.name) & mask;
    for (++probes; taken[slot]; ++probes) slot = (slot + 1) & mask;
    taken[slot] = true;
  }
  return probes;
}

// 4096 names that share one thirty-second of the 8192 slots they get, chosen against the hash
// of before (for a table with a key of its own) or against the keyed hash with a known key
// (for a table given that key): found in about one and a half probes a name, as spread names are,
// rather than in a walk along one run of thousands; and still a map in layout order.
TEST(CrowdingNames, AreSpreadOverTheIndex) {
  struct Case {
    const char* what;
    bool against_known_key;
    bool reserved;
  };
  const Case cases[] = {
      {"the unkeyed hash, reserved", false, true},
      {"the unkeyed hash, growing", false, false},
      {"the known key, reserved", true, true},
      {"the known key, growing", true, false},
  };
  constexpr std::size_t kCount = 4096;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> names = test::crowding_names(
        kCount, c.against_known_key ? test::Crowding::Keyed : test::Crowding::Unkeyed);

    PositionTable table(c.against_known_key ? System{.fixed_key = test::kKnownNameKey} : System{});
    if (c.reserved) table.reserve(kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
      table.insert_or_assign(names[i], {static_cast<double>(i), 0});
    }
    table.insert_or_assign(names[0], {-1, -1});

    EXPECT_LT(probes_for_every_name(table), 2 * kCount);
    ASSERT_EQ(table.size(), kCount);
    std::size_t i = 0;
    for (const PositionEntry& entry : table) {
      ASSERT_EQ(entry.name, names[i]);
      ASSERT_EQ(table.at(names[i]).x, i == 0 ? -1 : static_cast<double>(i));
      ++i;
    }
    EXPECT_EQ(table.find("n"), table.end());
  }
}

// A source of keys that gives the known key first, then keys of its own counting.
struct KnownKeyFirst {
  static inline std::uint64_t drawn = 0;
  static bool draw(void* buffer, std::size_t size) {
    const NameKey key = drawn == 0 ? test::kKnownNameKey : NameKey{drawn, ~drawn};
    ++drawn;
    if (size != sizeof key) return false;
    std::memcpy(buffer, &key, sizeof key);
    return true;
  }
};

bool same_key(NameKey a, NameKey b) {
  return a.k0 == b.k0 && a.k1 == b.k1;
}

// A table draws its first key from its System's source, and each next one it has to take; with
// a fixed key it draws none, and derives the next from the key before; a source that fails
// leaves the table a key of its own.
TEST(PositionTable, TakesItsKeysFromItsSystem) {
  constexpr std::size_t kCount = 4096;
  const std::vector<std::string> names = test::crowding_names(kCount, test::Crowding::Keyed);
  const auto fill = [&](PositionTable& table) {
    for (std::size_t i = 0; i < kCount; ++i) {
      table.insert_or_assign(names[i], {static_cast<double>(i), 0});
    }
  };

  KnownKeyFirst::drawn = 0;
  PositionTable drawn(System{.keys = KnownKeyFirst::draw});
  EXPECT_EQ(KnownKeyFirst::drawn, 1u);
  EXPECT_TRUE(same_key(drawn.key(), test::kKnownNameKey));
  fill(drawn);
  EXPECT_GT(KnownKeyFirst::drawn, 1u);
  EXPECT_TRUE(
      same_key(drawn.key(), NameKey{KnownKeyFirst::drawn - 1, ~(KnownKeyFirst::drawn - 1)}));
  EXPECT_LT(probes_for_every_name(drawn), 2 * kCount);

  KnownKeyFirst::drawn = 5;
  PositionTable fixed(System{.keys = KnownKeyFirst::draw, .fixed_key = test::kKnownNameKey});
  EXPECT_TRUE(same_key(fixed.key(), test::kKnownNameKey));
  fill(fixed);
  EXPECT_EQ(KnownKeyFirst::drawn, 5u);
  EXPECT_FALSE(same_key(fixed.key(), test::kKnownNameKey));
  EXPECT_LT(probes_for_every_name(fixed), 2 * kCount);

  PositionTable failed(System{.keys = [](void*, std::size_t) { return false; }});
  fill(failed);
  EXPECT_EQ(failed.size(), kCount);
  EXPECT_LT(probes_for_every_name(failed), 2 * kCount);
}

}  // namespace
}  // namespace quillmap::diagram
