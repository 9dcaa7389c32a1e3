// The argument grammar as a pure function: arguments and the facts of the environment go in,
// accepted arguments or the text that ends the process come out.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "cli/args.hpp"
#include "platform.hpp"

namespace quillmap::cli {

struct Environment {
  std::string display_name = "quillmap";
  bool output_is_terminal = false;
  bool error_is_terminal = false;
  std::optional<std::string> term;
  bool no_color_present = false;
};

// What the process writes before it ends, already styled for its stream.
struct Exit {
  std::string text;
  platform::Stream stream = platform::Stream::Output;
  int status = 0;
};

using ParseOutcome = std::variant<Args, Exit>;

// `arguments` are those after the program path.
ParseOutcome parse_command_line(std::span<const std::string> arguments,
                                const Environment& environment);

// The plain-message report, styled for standard error.
Exit usage_error_exit(std::string_view message, const Environment& environment);

}  // namespace quillmap::cli
