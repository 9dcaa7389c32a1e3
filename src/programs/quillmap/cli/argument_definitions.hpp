// The command's own description and its four arguments, in display order.
#pragma once

#include <array>
#include <quillmap/quillmap.hpp>
#include <string_view>

namespace quillmap::cli {

inline constexpr std::string_view command_name = "quillmap";
inline constexpr std::string_view command_version = quillmap::version;
inline constexpr std::string_view about_text =
    "Draws a state transition diagram from a specification file";

// The values double as indices into argument_definitions, so a new enumerator needs its row at the
// same position: Output has the value 1 and is described by row 1.
enum class Argument { Input, Output, Help, Version };

// An empty value_name is what makes the display forms and usage lines leave out the "<...>" part.
struct ArgumentDefinition {
  Argument argument;
  char short_name;
  std::string_view long_name;   // without the leading "--"
  std::string_view value_name;  // empty for the flags
  std::string_view short_help;
  std::string_view long_help;
};

// Row order is both the lookup key for definition() and the order of the options in the help
// texts, so moving a row means moving its enumerator too.
inline constexpr std::array<ArgumentDefinition, 4> argument_definitions{{
    {Argument::Input, 'i', "input", "INPUT",
     "The file to read the state machine specification from",
     "The file to read the state machine specification from"},
    {Argument::Output, 'o', "output", "OUTPUT", "The file to write the SVG to",
     "The file to write the SVG to.\n\nIf not specified, or specified as '-', the SVG will be "
     "written to stdout."},
    {Argument::Help, 'h', "help", "", "Print help (see more with '--help')",
     "Print help (see a summary with '-h')"},
    {Argument::Version, 'V', "version", "", "Print version", "Print version"},
}};

const ArgumentDefinition& definition(Argument argument);

}  // namespace quillmap::cli
