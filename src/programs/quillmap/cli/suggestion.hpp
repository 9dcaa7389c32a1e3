// Suggesting the long option a mistyped one was probably meant to be.
#pragma once

#include <optional>
#include <string_view>

#include "cli/argument_definitions.hpp"

namespace quillmap::cli {

// A Jaro-like similarity in [0, 1] over characters. Unlike the textbook measure it counts one
// transposition for every match that lies before the previous match in `b`, so "uto" against
// "output" scores 0.7222 rather than 0.6667.
double similarity(std::u32string_view a, std::u32string_view b);

// The candidate most similar to the typed name (raw bytes, without "--" and without an attached
// value), if any is more similar than 0.7; ties go to the later candidate.
std::optional<Argument> suggest_long_option(std::string_view typed_name);

}  // namespace quillmap::cli
