// The reports a rejected command line ends with. Every report ends with the line
// "For more information, try '--help'." Raw argument bytes are shown with each ill-formed
// UTF-8 part replaced by U+FFFD.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "cli/argument_definitions.hpp"
#include "cli/styled_text.hpp"

namespace quillmap::cli {

// An unknown long option, `shown` being "--" and the typed name. `given` lists the path options
// that hold a value so far; with the suggestion they make the usage line, which is the full one
// when both are empty.
StyledText unexpected_long_option_report(std::string_view bin, std::string_view shown,
                                         std::optional<Argument> suggestion,
                                         std::span<const Argument> given);

// An unknown short flag or an operand nobody takes, with the full usage.
StyledText unexpected_argument_report(std::string_view bin, std::string_view shown);

// A value attached to --help or --version; `settled` lists the path options settled before it.
StyledText unexpected_value_report(std::string_view bin, std::string_view value, Argument flag,
                                   std::span<const Argument> settled);

StyledText repeated_argument_report(std::string_view bin, Argument option);

// No usage block: the user named the option and only left out its value.
StyledText missing_value_report(Argument option);

// The missing --input; `given` lists the options that were given.
StyledText missing_required_report(std::string_view bin, std::span<const Argument> given);

// A caller's own message, shown unchanged, with the full usage under the command name.
StyledText plain_message_report(std::string_view message);

}  // namespace quillmap::cli
