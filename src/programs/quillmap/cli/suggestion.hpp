// Suggesting the long option a mistyped one was probably meant to be.
#pragma once

#include <optional>
#include <string_view>

#include "cli/argument_definitions.hpp"

namespace quillmap::cli {

// The long option most similar to the typed name (raw bytes, without "--" and without an
// attached value), as text::most_similar finds it: if any is more similar than 0.7; ties go to
// the later option.
std::optional<Argument> suggest_long_option(std::string_view typed_name);

}  // namespace quillmap::cli
