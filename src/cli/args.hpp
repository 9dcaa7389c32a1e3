// The parsed command line, and the two entry points that end the process on the command
// line's behalf.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmap::cli {

struct Args {
  std::string input;                  // raw operating-system bytes, never empty
  std::optional<std::string> output;  // never empty when present; "-" means standard output

  // Reads the process arguments. Returns only for an accepted command line; help and version
  // requests end the process with status 0, rejected command lines with a report and status 2.
  static Args parse();
};

// Writes a report built from the message to standard error and ends the process with status 2.
[[noreturn]] void exit_with_usage_error(std::string_view message);

}  // namespace quillmap::cli
