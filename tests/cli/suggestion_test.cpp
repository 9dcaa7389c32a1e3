/*
 * Checks the similarity score and the option suggestion built on it side by side. A table gives
 * scores against four candidate names together with the expected suggestion, and the remaining
 * tests pin down backward matches, exact rounding at the threshold, ties, empty names, non-ASCII
 * input and very long input.
 */
#include "cli/suggestion.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string_view>

#include "text/similarity.hpp"

namespace quillmap::cli {
namespace {

struct SuggestionCase {
  std::u32string_view typed;
  std::array<double, 4> similarities;  // against input, output, help, version
  std::optional<Argument> suggestion;
};

TEST(Suggestion, ScoresEachCandidateAndSuggestsOnlyAboveTheThreshold) {
  // The window decides several rows. For "put" against "output" it reaches two places, so p at
  // index 0 misses the p at index 3; u and t match, giving (2/3 + 2/6 + 1) / 3 = 0.6667. "e"
  // passes the threshold for both help and version, and the higher score wins although version
  // comes later.
  const SuggestionCase cases[] = {
      {U"inptu", {0.9333, 0.5889, 0.4833, 0}, Argument::Input},
      {U"Input", {0.8667, 0.5889, 0.4833, 0}, Argument::Input},
      {U"INPUT", {0, 0, 0, 0}, std::nullopt},
      {U"out", {0, 0.8333, 0, 0}, Argument::Output},
      {U"o", {0, 0.7222, 0, 0}, Argument::Output},
      {U"put", {0, 0.6667, 0, 0}, std::nullopt},
      {U"tuo", {0, 0.6111, 0, 0}, std::nullopt},
      {U"e", {0, 0, 0.75, 0.7143}, Argument::Help},
      {U"p", {0, 0, 0, 0}, std::nullopt},
      {U"vers", {0, 0, 0.5, 0.8571}, Argument::Version},
  };
  const std::u32string_view candidates[] = {U"input", U"output", U"help", U"version"};
  for (const SuggestionCase& c : cases) {
    std::string typed;
    // The cast loses nothing because the typed names in the table are ASCII.
    for (const char32_t ch : c.typed) typed += static_cast<char>(ch);
    for (std::size_t k = 0; k < 4; ++k) {
      // The tolerance is half a unit of the fourth decimal, the precision of the table.
      EXPECT_NEAR(text::similarity(c.typed, candidates[k]), c.similarities[k], 0.00005)
          << typed << " against candidate " << k;
    }
    EXPECT_EQ(suggest_long_option(typed), c.suggestion) << typed;
  }
}

TEST(Suggestion, CountsEveryBackwardMatchAsATransposition) {
  // The textbook measure would give 0.6667 and no suggestion.
  EXPECT_NEAR(text::similarity(U"uto", U"output"), 0.7222, 0.00005);
  EXPECT_EQ(suggest_long_option("uto"), Argument::Output);
}

TEST(Suggestion, ComputesInDoubleInTheWrittenOrder) {
  // (3/5 + 3/6 + 3/3) / 3 rounds just above the threshold.
  EXPECT_EQ(text::similarity(U"outzz", U"output"), 0.7000000000000001);
  EXPECT_EQ(suggest_long_option("outzz"), Argument::Output);
}

TEST(Suggestion, GivesATieToTheLaterCandidate) {
  // Equality must be exact for the tie rule to apply. Against "input" four match in order: (4/6 +
  // 4/5 + 1) / 3; against "output" five match with one backward: (5/6 + 5/6 + 4/5) / 3.
  EXPECT_EQ(text::similarity(U"iputut", U"input"), text::similarity(U"iputut", U"output"));
  EXPECT_NEAR(text::similarity(U"iputut", U"output"), 0.8222, 0.00005);
  EXPECT_EQ(suggest_long_option("iputut"), Argument::Output);
}

TEST(Suggestion, HandlesEmptyAndSingleCharacterNames) {
  EXPECT_EQ(text::similarity(U"", U""), 1.0);
  EXPECT_EQ(text::similarity(U"", U"help"), 0.0);
  EXPECT_EQ(text::similarity(U"h", U"h"), 1.0);
  EXPECT_EQ(text::similarity(U"h", U"x"), 0.0);
  EXPECT_EQ(suggest_long_option(""), std::nullopt);
}

TEST(Suggestion, CountsCharactersNotBytes) {
  // "é" is one character: "inpué" scores like "inpux" (4 of 5 matching), not like a
  // six-character name.
  EXPECT_EQ(suggest_long_option("inpu\xc3\xa9"), Argument::Input);
  EXPECT_DOUBLE_EQ(text::similarity(U"inpu\u00e9", U"input"), text::similarity(U"inpux", U"input"));
  // Undecodable bytes count as one character each subpart and never match.
  EXPECT_EQ(suggest_long_option("inpu\xff"), Argument::Input);
}

TEST(Suggestion, LongNamesDoNotCrashOrSuggest) {
  const std::string huge(1 << 20, 'z');
  EXPECT_EQ(suggest_long_option(huge), std::nullopt);
  // All five letters of "input" match, but the length makes the first term nearly 0, leaving about
  // 2/3, just under 0.7.
  EXPECT_EQ(suggest_long_option("input" + std::string(1 << 16, '\xff')), std::nullopt);
}

}  // namespace
}  // namespace quillmap::cli
