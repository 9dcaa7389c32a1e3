// The argument grammar as a pure function: arguments and the facts of the environment go in,
// accepted arguments or the text that ends the process come out. Nothing here writes or ends
// the process: the run driver does both with what comes out.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace quillmap::cli {

struct Environment {
  std::string display_name = "quillmap";
  bool output_is_terminal = false;
  bool error_is_terminal = false;
  std::optional<std::string> term;
  bool no_color_present = false;
};

// The two streams the process writes to; the run driver finds them in the system.
enum class Stream { Output, Error };

// What the process writes before it ends, already styled for its stream.
struct Exit {
  std::string text;
  Stream stream = Stream::Output;
  int status = 0;
};

struct Args;
using ParseOutcome = std::variant<Args, Exit>;

// The accepted command line.
struct Args {
  std::string input;                  // raw operating-system bytes, never empty
  std::optional<std::string> output;  // never empty when present; "-" means standard output

  // `arguments` are those after the program path. Gives the accepted arguments, or the text
  // that help and version requests (status 0) and rejected command lines (status 2) end with.
  static ParseOutcome parse(std::span<const std::string> arguments, const Environment& environment);
};

// The report of a plain message, styled for standard error, status 2: what the run driver's
// exit_with_usage_error writes.
Exit usage_error_exit(std::string_view message, const Environment& environment);

}  // namespace quillmap::cli
