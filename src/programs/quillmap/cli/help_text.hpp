// The short help (-h), the long help (--help) and the version line.
#pragma once

#include <string>
#include <string_view>

#include "cli/styled_text.hpp"

namespace quillmap::cli {

StyledText short_help(std::string_view bin);
StyledText long_help(std::string_view bin);

// Always the command name, never the display name, and never styled.
std::string version_line();

}  // namespace quillmap::cli
