// quillmap as a library: a state machine's JSON text in, its SVG document out, or a failure
// as a value. Nothing here prints, exits, reads the environment or throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quillmap {

// The library's and the program's version; the build takes its project version from here.
inline constexpr std::string_view version = "0.1.0";

enum class FailureKind {
  Specification,  // the text is not a machine the reader accepts, or reading the input failed
  UnknownState,   // the start state or a transition names a state that the grid does not hold
  OutOfMemory,
};

struct Failure {
  FailureKind kind = FailureKind::Specification;
  // The line the program prints on standard error, without its line feed: "Malformed machine
  // specification: ...", "Unknown start state 'a'", "Out of memory", ...
  std::string message;
  // Where the reader stopped, for the reader's failures that have a place: lines count from 1,
  // columns count bytes from 1 (0 at the very start of a line).
  std::optional<std::uint64_t> line;
  std::optional<std::uint64_t> column;
};

// The document (one line of SVG, without a line feed), or why there is none.
using Result = std::variant<std::string, Failure>;

// Draws the machine whose JSON text is `json`.
Result render_machine(std::string_view json) noexcept;

// Draws the machine read from the open file descriptor `fd` to its end; `fd` stays open.
Result render_machine_fd(int fd) noexcept;

}  // namespace quillmap
