// Help texts and reports are runs of text with a look each; the look becomes escape sequences
// only when the receiving stream is a terminal that wants them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmap::cli {

enum class Look { Plain, BoldUnderlined, Bold, BoldRed, Green, Yellow };

struct StyledRun {
  Look look = Look::Plain;
  std::string text;
};

using StyledText = std::vector<StyledRun>;

void append(StyledText& text, Look look, std::string_view run);
void append(StyledText& text, const StyledText& more);

// Each styled run is written as ESC[0m, its attributes, the text and ESC[0m; plain runs are
// written as they are. Unstyled rendering drops every look.
std::string render(const StyledText& text, bool styled);

// Styling is on only for a terminal, with TERM absent or other than "dumb" and NO_COLOR absent
// (an empty NO_COLOR counts as present).
bool styling_enabled(bool stream_is_terminal, const std::optional<std::string>& term,
                     bool no_color_present);

}  // namespace quillmap::cli
