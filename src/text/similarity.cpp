/*
 * Scores two strings by the characters they share at nearby positions, and uses that score to pick
 * a candidate. Matching is greedy: a character of the first string takes the first free equal one
 * inside its window of the second. Names arrive as bytes and are decoded before scoring, so
 * lengths and positions count characters.
 */
#include "text/similarity.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "text/utf8.hpp"

namespace quillmap::text {

double similarity(std::u32string_view a, std::u32string_view b) {
  if (a.empty() && b.empty()) return 1.0;
  if (a.empty() || b.empty()) return 0.0;
  // The window formula gives -1 here, which would find nothing and score two equal characters 0.
  if (a.size() == 1 && b.size() == 1) return a[0] == b[0] ? 1.0 : 0.0;

  // Signed: the range is -1 or 0 for short strings, and the window may start before index 0.
  const auto length_a = static_cast<long long>(a.size());
  const auto length_b = static_cast<long long>(b.size());
  const long long range = std::max(length_a, length_b) / 2 - 1;

  std::vector<bool> matched(b.size(), false);
  long long matches = 0;
  long long transpositions = 0;
  long long previous = 0;
  for (long long i = 0; i < length_a; ++i) {
    // Once i runs far enough past the end of a shorter b, low exceeds high and nothing is scanned.
    const long long low = std::max(0LL, i - range);
    const long long high = std::min(length_b - 1, i + range);
    for (long long j = low; j <= high; ++j) {
      const auto index = static_cast<std::size_t>(j);
      if (matched[index] || b[index] != a[static_cast<std::size_t>(i)]) continue;
      matched[index] = true;
      ++matches;
      if (j < previous) ++transpositions;
      previous = j;
      break;
    }
  }
  // Also keeps the last term below from dividing by zero.
  if (matches == 0) return 0.0;
  const auto m = static_cast<double>(matches);
  const auto t = static_cast<double>(transpositions);
  return (m / static_cast<double>(length_a) + m / static_cast<double>(length_b) + (m - t) / m) /
         3.0;
}

std::optional<std::size_t> most_similar(std::string_view typed,
                                        std::span<const std::string_view> candidates) {
  const std::u32string typed_characters = code_points(typed);
  std::optional<std::size_t> best;
  // Starting at the threshold lets the first qualifying score through; the strict test below shuts
  // out exactly 0.7.
  double best_similarity = 0.7;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const double score = similarity(typed_characters, code_points(candidates[i]));
    // ">=" once something qualifies: among equal scores the later candidate wins.
    if (score > 0.7 && score >= best_similarity) {
      best = i;
      best_similarity = score;
    }
  }
  return best;
}

}  // namespace quillmap::text
