// Names and labels as TeX source that prints them and runs nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmap::text {

// Appends `text` (well-formed UTF-8) so that TeX typesets it as text: the ten characters TeX
// gives a meaning (# $ % & ~ _ ^ \ { }) as the commands that print them, so that no backslash
// in a name ever starts a command; < > | and the double quote as the commands and character
// codes that print them in both the OT1 and T1 encodings (a babel shorthand cannot catch a
// character code); a brace pair after - ` ' , ! ? so that no two of them join into a ligature;
// tab, line feed and carriage return as a space, as the document shows them; the Greek
// letters and a few symbols automata are written with as their math-mode commands, which
// every engine sets; any other character as its UTF-8 bytes, which pdflatex sets when its
// input encoding knows it (the accented Latin letters) and LuaLaTeX or XeLaTeX when the font
// has it. Gives the first control character (any other of U+0000 to U+001F, U+007F) when there
// is one, and then appends nothing: it has no text to print, and the document's standalone
// file refuses it too.
std::optional<char32_t> append_tex_text(std::string& out, std::string_view text);

}  // namespace quillmap::text
