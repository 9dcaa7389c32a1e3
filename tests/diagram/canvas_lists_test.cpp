/*
 * Checks that the lists holding a canvas's path instructions and text items give back exactly what
 * was pushed, although numbers are stored in differing widths. Values go in one by one and are
 * read by iterating, indexing, visiting or consuming, and each way must agree with a plain vector
 * or a formula for the same values. The long lists also exercise block ownership: copies have
 * their own blocks, moves carry them along, and consuming leaves a list empty. Counters shared by
 * the whole file track the blocks taken from a custom source and returned to it.
 */
#include "diagram/canvas_lists.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "diagram/document.hpp"
#include "diagram/system.hpp"
#include "geometry/bit_cast.hpp"
#include "geometry/path_instruction.hpp"

namespace quillmap::diagram {
namespace {

using geometry::PathInstruction;

// Comparing bits is stricter than ==, which takes 0.0 and -0.0 as equal and never finds a NaN
// equal to itself.
std::uint64_t bits(double value) {
  return geometry::bit_cast<std::uint64_t>(value);
}

// Each kind of storage and both sides of every boundary between them.
const std::vector<double>& awkward_numbers() {
  // The list is static, so the returned reference stays valid. 16777217 is 2^24 + 1 and needs 25
  // significant bits, one more than a float has.
  static const std::vector<double> numbers = {
      0.0,
      -0.0,
      1.0,
      -1.0,
      16.0,
      -8.0,
      32767.0,
      -32768.0,
      32768.0,   // just past two bytes: a float
      -32769.0,  // likewise
      0.5,
      -0.25,
      0.1,
      -1.2246467991473532e-16,
      0.7853981633974483,
      16777216.0,  // 2^24, a float
      16777217.0,  // no float holds it
      1e20,
      std::numeric_limits<float>::max(),
      std::ldexp(1.0, 128),   // float-shaped, but past a float's exponents
      std::ldexp(1.0, -126),  // the least normal float
      std::ldexp(1.0, -127),  // a float only as a subnormal
      std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::max(),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(),
      geometry::bit_cast<double>(std::uint64_t{0x7ff0000000000001}),  // a signalling NaN
      geometry::bit_cast<double>(std::uint64_t{0xfff8000020000000}),  // float-shaped NaN bits
      geometry::bit_cast<double>(std::uint64_t{0x7ff8000000000000} | 1),
  };
  return numbers;
}

TEST(CanvasLists, NumbersComeBackBitForBit) {
  const std::vector<double>& numbers = awkward_numbers();
  const std::size_t n = numbers.size();
  // The index wraps round, so the offsets below can run past the end and every number reaches
  // every field.
  const auto at = [&](std::size_t i) { return numbers[i % n]; };

  PathList paths;
  TextList texts;
  for (std::size_t i = 0; i < n; ++i) {
    // Each number in every field, next to every kind of neighbour.
    paths.push_back(
        geometry::CubicTo{at(i), at(i + 1), at(i + 2), at(i + 3), at(i + 4), at(i + 5)});
    paths.push_back(
        geometry::ArcBy{at(i), at(i + 7), at(i + 3), false, true, at(i + 11), at(i + 2)});
    texts.push_back(TextItem{"t", at(i), at(i + 5), Rotate{at(i + 9), at(i + 13), at(i + 1)}});
  }

  std::size_t i = 0;
  // Each pass reads two instructions, a cubic and then an arc, so the iterator moves twice while i
  // moves once. The offsets must match those used when pushing.
  for (auto it = paths.begin(); it != paths.end(); ++it, ++i) {
    const auto& cubic = std::get<geometry::CubicTo>(*it);
    const double stored[] = {cubic.x1, cubic.y1, cubic.x2, cubic.y2, cubic.x, cubic.y};
    for (std::size_t f = 0; f < 6; ++f)
      EXPECT_EQ(bits(stored[f]), bits(at(i + f))) << i << " " << f;
    ++it;
    // Checked before the iterator is read, since a list one instruction short would end here.
    ASSERT_NE(it, paths.end());
    const auto& arc = std::get<geometry::ArcBy>(*it);
    EXPECT_EQ(bits(arc.rx), bits(at(i)));
    EXPECT_EQ(bits(arc.ry), bits(at(i + 7)));
    EXPECT_EQ(bits(arc.x_axis_rotation), bits(at(i + 3)));
    EXPECT_EQ(bits(arc.x), bits(at(i + 11)));
    EXPECT_EQ(bits(arc.y), bits(at(i + 2)));
  }
  // Catches a list that ends early, which the loop alone would let pass.
  EXPECT_EQ(i, n);

  i = 0;
  for (const TextItem& item : texts) {
    const auto& rotate = std::get<Rotate>(item.extra);
    EXPECT_EQ(bits(item.x), bits(at(i))) << i;
    EXPECT_EQ(bits(item.y), bits(at(i + 5))) << i;
    EXPECT_EQ(bits(rotate.angle), bits(at(i + 9))) << i;
    EXPECT_EQ(bits(rotate.cx), bits(at(i + 13))) << i;
    EXPECT_EQ(bits(rotate.cy), bits(at(i + 1))) << i;
    ++i;
  }
  EXPECT_EQ(i, n);
}

TEST(CanvasLists, EveryInstructionKindComesBackWithItsFieldsAndFlags) {
  // The two arc kinds between them cover all four pairs of flags. Neighbouring instructions differ
  // in their values, so a field read from the wrong place shows up in the text.
  const std::vector<PathInstruction> instructions = {
      geometry::MoveTo{1, 2},
      geometry::MoveBy{3, 4},
      geometry::LineTo{5, 6},
      geometry::LineBy{7, 8},
      geometry::VerticalTo{9},
      geometry::VerticalBy{10},
      geometry::HorizontalTo{11},
      geometry::HorizontalBy{12},
      geometry::CubicTo{1, 2, 3, 4, 5, 6},
      geometry::CubicBy{7, 8, 9, 10, 11, 12},
      geometry::SmoothCubicTo{1, 2, 3, 4},
      geometry::SmoothCubicBy{5, 6, 7, 8},
      geometry::QuadraticTo{9, 10, 11, 12},
      geometry::QuadraticBy{13, 14, 15, 16},
      geometry::SmoothQuadraticTo{17, 18},
      geometry::SmoothQuadraticBy{19, 20},
      geometry::ArcTo{1, 2, 3, false, false, 4, 5},
      geometry::ArcTo{1, 2, 3, true, false, 4, 5},
      geometry::ArcBy{6, 7, 8, false, true, 9, 10},
      geometry::ArcBy{6, 7, 8, true, true, 9, 10},
      geometry::ClosePath{},
  };
  PathList paths;
  for (const PathInstruction& instruction : instructions) paths.push_back(instruction);
  ASSERT_EQ(paths.size(), instructions.size());

  std::vector<std::string> expected;
  for (const PathInstruction& instruction : instructions) {
    expected.push_back(geometry::render(instruction));
  }
  std::vector<std::string> read;
  std::vector<std::size_t> kinds;
  for (const PathInstruction& instruction : paths) {
    read.push_back(geometry::render(instruction));
    // The variant's index is compared as well as the text, so the kind is checked directly.
    kinds.push_back(instruction.index());
  }
  EXPECT_EQ(read, expected);
  for (std::size_t i = 0; i < instructions.size(); ++i) {
    EXPECT_EQ(kinds[i], instructions[i].index()) << i;
  }

  // Handed out as their own kinds, they give the same texts.
  std::vector<std::string> visited;
  // for_each passes the concrete type rather than the variant, hence the generic lambda. What
  // write_render returns marks where the text in the buffer stops.
  paths.for_each([&](const auto& instruction) {
    char buffer[geometry::kInstructionTextCapacity];
    visited.emplace_back(buffer, geometry::write_render(buffer, instruction));
  });
  EXPECT_EQ(visited, expected);
  // Indexing must find an instruction in the middle of the list; number 17 is the second ArcTo,
  // the one with only its first flag set.
  EXPECT_EQ(geometry::render(paths[17]), "A 1.00 2.00 3.00 1 0 4.00 5.00");
}

TEST(CanvasLists, TextItemsKeepTheirTextsAndExtras) {
  // Texts in separate allocations, far apart in both directions, and texts with no storage.
  const std::string first(100, 'a');
  const std::string second(1000, 'b');
  const std::vector<TextItem> items = {
      {second, 1, 2, State{}},
      {first, 3, 4, FinalState{}},
      {std::string_view(), 5, 6, SelfArrow{}},
      {"", 7, 8, Rotate{45, 7, 8}},  // about its own anchor
      {std::string_view(second).substr(10, 3), 9, 10, Rotate{-135, 1, 2}},
      {std::string_view(first).substr(99), 0.0, 0.0, Rotate{0, -0.0, 0.0}},  // -0 is not 0
      {first, 0.0, 0.0, Rotate{0, 0.0, -0.0}},
  };
  TextList texts;
  std::size_t text_bytes = 0;
  for (const TextItem& item : items) {
    texts.push_back(item);
    // Every item counts in full, even when views overlap or repeat: 1000 + 100 + 0 + 0 + 3 + 1 +
    // 100 = 1204.
    text_bytes += item.text.size();
  }
  EXPECT_EQ(texts.size(), items.size());
  EXPECT_EQ(texts.text_bytes(), text_bytes);
  EXPECT_EQ(texts.back().text.data(), first.data());

  std::size_t i = 0;
  for (const TextItem& item : texts) {
    ASSERT_LT(i, items.size());
    const TextItem& original = items[i];
    // The pointer itself must survive, also for empty texts: the default view's null stays
    // distinct from the address of the empty literal.
    EXPECT_EQ(item.text.data(), original.text.data()) << i;
    EXPECT_EQ(item.text.size(), original.text.size()) << i;
    EXPECT_EQ(bits(item.x), bits(original.x)) << i;
    EXPECT_EQ(bits(item.y), bits(original.y)) << i;
    // This has to stop the test on a mismatch, because std::get below throws if the kinds differ.
    ASSERT_EQ(item.extra.index(), original.extra.index()) << i;
    if (const auto* rotate = std::get_if<Rotate>(&original.extra)) {
      const auto& read = std::get<Rotate>(item.extra);
      EXPECT_EQ(bits(read.angle), bits(rotate->angle)) << i;
      EXPECT_EQ(bits(read.cx), bits(rotate->cx)) << i;
      EXPECT_EQ(bits(read.cy), bits(rotate->cy)) << i;
    }
    ++i;
  }
  EXPECT_EQ(i, items.size());
  EXPECT_EQ(texts[4].text, "bbb");
}

// Enough for every kind of block, the small ones and several of the large.
TEST(CanvasLists, LongListsReadBackInOrderAndAreUsedUpByConsuming) {
  // With every fourth step adding a text, this makes 100,000 text items, half plain states and
  // half rotations about their own anchor.
  constexpr std::size_t kCount = 400'000;
  const std::string names = "abcdefghijklmnopqrstuvwxyz";
  std::vector<PathInstruction> instructions;
  std::vector<TextItem> items;
  PathList paths;
  TextList texts;
  for (std::size_t i = 0; i < kCount; ++i) {
    // Starts at -5000 and rises by 0.37 a step, so v + 6000 stays positive and the square root
    // below is never NaN.
    const double v = static_cast<double>(i) * 0.37 - 5000;
    const PathInstruction instruction =
        i % 3 == 0   ? PathInstruction(geometry::MoveTo{v, static_cast<double>(i)})
        : i % 3 == 1 ? PathInstruction(geometry::ArcBy{1, 1, v, i % 2 == 0, i % 5 == 0, 0, 16})
                     : PathInstruction(geometry::CubicBy{v, 0, 1, -v, std::sqrt(v + 6000), 2});
    instructions.push_back(instruction);
    paths.push_back(instruction);
    if (i % 4 == 0) {
      const TextItem item{std::string_view(names).substr(i % 26, 1), v, -v,
                          i % 8 == 0 ? ExtraData{State{}} : ExtraData{Rotate{v, v, -v}}};
      items.push_back(item);
      texts.push_back(item);
    }
  }
  // Equality here means the same kind and the same written text, which is looser than the bit
  // comparison in the first test.
  const auto same = [](const PathInstruction& a, const PathInstruction& b) {
    return a.index() == b.index() && geometry::render(a) == geometry::render(b);
  };

  std::size_t i = 0;
  for (const PathInstruction& instruction : paths) {
    ASSERT_TRUE(same(instruction, instructions[i])) << i;
    ++i;
  }
  EXPECT_EQ(i, kCount);
  // Indexing the last instruction reaches the far end of the list without walking it here.
  EXPECT_TRUE(same(paths[kCount - 1], instructions[kCount - 1]));

  // A copy owns its own blocks and outlives the original being used up.
  const PathList copy = paths;
  const TextList text_copy = texts;

  i = 0;
  paths.consume([&](const auto& instruction) {
    // A fatal assertion would leave only this lambda, not the test, so failures are added instead.
    // The bound on i keeps a list that yields too many from reading past the vector; the count
    // after the loop reports that case.
    if (i < kCount && !same(PathInstruction(instruction), instructions[i])) ADD_FAILURE() << i;
    ++i;
  });
  EXPECT_EQ(i, kCount);
  EXPECT_TRUE(paths.empty());
  EXPECT_EQ(paths.begin(), paths.end());

  i = 0;
  texts.consume([&](const TextItem& item) {
    if (i < items.size() && (item.text.data() != items[i].text.data() || item.x != items[i].x ||
                             item.extra.index() != items[i].extra.index())) {
      ADD_FAILURE() << i;
    }
    ++i;
  });
  EXPECT_EQ(i, items.size());
  EXPECT_TRUE(texts.empty());
  // Consuming resets the byte total along with the items.
  EXPECT_EQ(texts.text_bytes(), 0u);

  EXPECT_EQ(copy.size(), kCount);
  i = 0;
  for (const PathInstruction& instruction : copy) {
    ASSERT_TRUE(same(instruction, instructions[i])) << i;
    ++i;
  }
  EXPECT_EQ(i, kCount);
  EXPECT_EQ(text_copy.size(), items.size());
  // The copied list has its own blocks but still points at the characters in names, which must
  // outlive it.
  EXPECT_EQ(text_copy[items.size() - 1].text.data(), items.back().text.data());
}

// A list's large blocks come from the source it was made with, which a copy takes along, and
// go back to the source they came from, once each; a list made without one, or with a source
// that has no block to give, takes them from operator new.
struct CountingBlocks {
  // The source is made from two plain functions with no object behind them, so the counts live in
  // statics. They are never reset, and later checks compare against saved values.
  static inline int taken = 0;
  static inline int given_back = 0;
  static inline bool empty = false;
  static void* take(std::size_t size, std::size_t alignment) {
    // Null says there is no block to give. It returns before counting, so a refused request leaves
    // taken unchanged.
    if (empty) return nullptr;
    ++taken;
    // Memory from the aligned operator new has to go back through the aligned operator delete,
    // which is why give_back needs the same alignment.
    return ::operator new(size, std::align_val_t(alignment));
  }
  static void give_back(void* block, std::size_t, std::size_t alignment) {
    ++given_back;
    ::operator delete(block, std::align_val_t(alignment));
  }
};
constexpr LargeBlockSource kCountingBlocks{CountingBlocks::take, CountingBlocks::give_back};

// Appends without clearing, so a second call on the same list makes it grow further.
void fill(PathList& paths, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    paths.push_back(geometry::MoveTo{static_cast<double>(i) + 0.5, -static_cast<double>(i)});
  }
}

TEST(CanvasLists, LargeBlocksComeFromTheListsSourceAndGoBackToIt) {
  {
    PathList paths(kCountingBlocks);
    fill(paths, 400'000);
    const int taken = CountingBlocks::taken;
    // Guards the rest of the test: if the list were too short to need a large block, the
    // comparisons below would hold with zeros and prove nothing.
    EXPECT_GT(taken, 0);
    PathList without;
    fill(without, 400'000);
    EXPECT_EQ(CountingBlocks::taken, taken);
    const PathList copy = paths;
    // The copy takes as many blocks as the original did, and from the same source.
    EXPECT_EQ(CountingBlocks::taken, 2 * taken);
    // The blocks of `without` go back to operator new, those of `paths` move along.
    without = std::move(paths);
    // The list was made without a source, but the move brought one along with the blocks, so
    // growing it now raises the count.
    fill(without, 400'000);
    EXPECT_GT(CountingBlocks::taken, 2 * taken);
    // Blocks that came from operator new must not be handed to give_back. Comparing with plain
    // zero works because no other test in the file touches the counters.
    EXPECT_EQ(CountingBlocks::given_back, 0);
  }
  // All three lists are gone here. A block leaked, or returned by both the moved-from list and its
  // new owner, would make the counts differ.
  EXPECT_EQ(CountingBlocks::given_back, CountingBlocks::taken);

  const int taken = CountingBlocks::taken;
  {
    // The canvas hands the source from its System on to its text list, so filling the texts alone
    // must raise the count.
    Svg canvas(System{.large_blocks = kCountingBlocks});
    for (std::size_t i = 0; i < 100'000; ++i) {
      canvas.texts.push_back(TextItem{"t", static_cast<double>(i) + 0.5, 0.25, State{}});
    }
    EXPECT_GT(CountingBlocks::taken, taken);
  }
  EXPECT_EQ(CountingBlocks::given_back, CountingBlocks::taken);

  const int taken_before_empty = CountingBlocks::taken;
  CountingBlocks::empty = true;
  {
    PathList paths(kCountingBlocks);
    fill(paths, 400'000);
    // Reading the last instruction shows that the list was filled although the source refused
    // every request.
    EXPECT_EQ(paths[399'999].index(), PathInstruction(geometry::MoveTo{}).index());
  }
  // The flag is static, so it is cleared to keep later users of the source from being refused.
  CountingBlocks::empty = false;
  EXPECT_EQ(CountingBlocks::taken, taken_before_empty);
  // The fallback blocks are freed without passing through give_back, so this count stays put as
  // well.
  EXPECT_EQ(CountingBlocks::given_back, taken_before_empty);
}

}  // namespace
}  // namespace quillmap::diagram
