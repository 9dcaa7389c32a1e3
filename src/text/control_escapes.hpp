// Text shown on a terminal or in a message, with its control characters written out.
#pragma once

#include <string>
#include <string_view>

namespace quillmap::text {

// Appends `text` with its control characters written out: tab, carriage return and line feed as
// \t, \r and \n, every other one of U+0000 to U+001F, U+007F and U+0080 to U+009F as \u{hex}
// (the forms of a "string" description). Everything else, quotes and backslashes included, is
// appended as it is. A message that quotes a name this way stays on one line, and no name can
// move the cursor, clear the screen or retitle the terminal that shows it.
void append_escaping_controls(std::string& out, std::string_view text);

// The same, with the double quote and the backslash also escaped, for a text shown between
// double quotes so that it reads back.
void append_escaping_controls_and_quotes(std::string& out, std::string_view text);

// For what is shown on a terminal from outside the machine's text as well (a file's name from
// the command line, a finding): the same forms, and besides them each byte that is not part of
// well-formed UTF-8 as \x{hex} (a lone 0x9b is a control sequence introducer to some
// terminals), and the bidirectional embeddings, overrides and isolates (U+202A to U+202E,
// U+2066 to U+2069), which reorder what follows them, as \u{hex}. Text that has been through
// it once passes through it again unchanged.
void append_escaping_terminal_controls(std::string& out, std::string_view text);

}  // namespace quillmap::text
