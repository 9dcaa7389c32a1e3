// How alike two names are, for suggesting the name a mistyped one was probably meant to be: a
// long option on the command line, a member of a machine.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace quillmap::text {

// A Jaro-like similarity in [0, 1] over characters. Unlike the textbook measure it counts one
// transposition for every match that lies before the previous match in `b`, so "uto" against
// "output" scores 0.7222 rather than 0.6667.
double similarity(std::u32string_view a, std::u32string_view b);

// The index of the candidate most similar to `typed` (raw bytes, compared as characters), if
// any is more similar than 0.7; ties go to the later candidate.
std::optional<std::size_t> most_similar(std::string_view typed,
                                        std::span<const std::string_view> candidates);

}  // namespace quillmap::text
