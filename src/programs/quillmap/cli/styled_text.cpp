/*
 * Collects text as runs with a look and turns them into plain or escaped output at the end. Runs
 * are merged while they are appended, so callers can add small pieces without producing extra
 * escape sequences.
 */
#include "cli/styled_text.hpp"

namespace quillmap::cli {

namespace {

std::string_view attributes(Look look) {
  switch (look) {
    case Look::Plain:
      return "";
    case Look::BoldUnderlined:
      return "\x1b[1m\x1b[4m";
    case Look::Bold:
      return "\x1b[1m";
    case Look::BoldRed:
      return "\x1b[1m\x1b[31m";
    case Look::Green:
      return "\x1b[32m";
    case Look::Yellow:
      return "\x1b[33m";
  }
  // Reached only by a value outside the enumerators, which then renders without attributes.
  return "";
}

constexpr std::string_view reset = "\x1b[0m";

}  // namespace

void append(StyledText& text, Look look, std::string_view run) {
  // An empty styled run still writes its escape sequences (an empty quoted value shows them).
  if (run.empty()) {
    if (look != Look::Plain) text.push_back({look, std::string()});
    return;
  }
  // Neighbouring runs of one look render the same as one run.
  if (!text.empty() && text.back().look == look && !text.back().text.empty()) {
    // An empty last run is not extended, so it keeps its own escape sequences.
    text.back().text.append(run);
    return;
  }
  text.push_back({look, std::string(run)});
}

// `more` must not be `text` itself, since growing the vector could invalidate the runs being
// walked.
void append(StyledText& text, const StyledText& more) {
  for (const StyledRun& run : more) append(text, run.look, run.text);
}

std::string render(const StyledText& text, bool styled) {
  std::string rendered;
  for (const StyledRun& run : text) {
    if (!styled || run.look == Look::Plain) {
      rendered += run.text;
      continue;
    }
    rendered += reset;
    rendered += attributes(run.look);
    rendered += run.text;
    rendered += reset;
  }
  return rendered;
}

bool styling_enabled(bool stream_is_terminal, const std::optional<std::string>& term,
                     bool no_color_present) {
  if (!stream_is_terminal || no_color_present) return false;
  // An empty TERM still allows styling; only the exact value "dumb" turns it off.
  return !(term && *term == "dumb");
}

}  // namespace quillmap::cli
