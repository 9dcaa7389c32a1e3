// quillmap as a library: a state machine's JSON text in, its SVG document out, or a failure
// as a value. Nothing here prints, exits, reads the environment or throws, and nothing here
// keeps or changes state shared between calls: every function may be called from any number
// of threads at once.
#pragma once

#include <quillmap/vocabulary.hpp>
#include <string>
#include <string_view>

namespace quillmap {

// The library's and the program's version; the build takes its project version from here.
inline constexpr std::string_view version = "0.1.0";

// Draws the machine whose JSON text is `json`.
Result render_machine(std::string_view json) noexcept;
Result render_machine(std::string_view json, const Options& options) noexcept;

// Draws the machine as render_machine does and says where everything is and what looks wrong.
InspectionResult inspect_machine(std::string_view json) noexcept;
InspectionResult inspect_machine(std::string_view json, const Options& options) noexcept;

// Runs the machine whose JSON text is `json` on `word`. The word is read as the machine's
// symbols, longest first where several begin at one place (`coinpush` is `coin`, `push`); a
// space or a comma between two symbols separates them, and `ε` or `λ` stands for no symbol.
// Time is linear in the word's length times the states the run is in; memory, without the
// steps, is that of the machine and the states.
RunResult run_machine(std::string_view json, std::string_view word) noexcept;
RunResult run_machine(std::string_view json, std::string_view word,
                      const RunOptions& options) noexcept;

// The failure's message without the reader's place: "Malformed machine specification: trailing
// comma" for "Malformed machine specification: trailing comma at line 10 column 3". A surface
// that shows the fault at its span shows this, so that it names one place only.
std::string_view message_without_place(const Failure& failure) noexcept;

// The member an unknown state's name stands in, as a person reads it: "in `start`", "in `from`
// of transition 3" (transitions counted from 1); empty for any other failure.
std::string unknown_name_place(const Failure& failure);

}  // namespace quillmap
