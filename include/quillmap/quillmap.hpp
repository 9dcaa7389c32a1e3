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

// The document that render_machine gave, `document`, as a file opened on its own: the SVG
// namespace on its root element (unless it has one) and the font stack its texts are drawn in
// first in its style sheet (unless it is there), so that a file made once is made again
// unchanged. A Specification failure for a text that does not start with "<svg" and a space or
// ">", and for a document holding a character an XML file cannot hold (U+0000 to U+0008,
// U+000B, U+000C, U+000E to U+001F, U+FFFE, U+FFFF, a lone surrogate's bytes).
Result standalone_svg(std::string_view document) noexcept;

// The font stack the standalone file names for its texts.
inline constexpr std::string_view font_stack =
    "\"Times New Roman\", \"Liberation Serif\", Tinos, Times, serif";

// The machine drawn as a TikZ picture (a tikzpicture environment, for \input or a document
// that loads the tikz package) that draws what render_machine's document draws: each of its
// paths, each text at its anchor, turned as it is turned, in the document's coordinates. A
// failure as render_machine gives it, or of kind Specification for a name or label that
// holds a control character the standalone file refuses, or for a scale that is not a
// positive finite number.
Result render_tikz(std::string_view json, const PictureOptions& options) noexcept;

// The picture in a complete LaTeX document of one page the size of the picture, which
// pdflatex compiles with the base packages and pgf.
Result render_latex(std::string_view json, const PictureOptions& options) noexcept;

// The failure's message without the reader's place: "Malformed machine specification: trailing
// comma" for "Malformed machine specification: trailing comma at line 10 column 3". A surface
// that shows the fault at its span shows this, so that it names one place only.
std::string_view message_without_place(const Failure& failure) noexcept;

// The member an unknown state's name stands in, as a person reads it: "in `start`", "in `from`
// of transition 3" (transitions counted from 1); empty for any other failure.
std::string unknown_name_place(const Failure& failure);

}  // namespace quillmap
