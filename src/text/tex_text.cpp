#include "text/tex_text.hpp"

#include <array>
#include <utility>

#include "text/utf8.hpp"

namespace quillmap::text {

namespace {

// What stands for an ASCII character, or nothing for one that stands for itself. Every command
// ends in an empty group, so that a letter after it cannot lengthen its name and a space after
// it is not swallowed.
std::string_view ascii_form(char c) {
  switch (c) {
    case '#':
      return "\\#";
    case '$':
      return "\\$";
    case '%':
      return "\\%";
    case '&':
      return "\\&";
    case '_':
      return "\\_";
    case '{':
      return "\\{";
    case '}':
      return "\\}";
    case '~':
      return "\\textasciitilde{}";
    case '^':
      return "\\textasciicircum{}";
    case '\\':
      return "\\textbackslash{}";
    case '<':
      return "\\textless{}";
    case '>':
      return "\\textgreater{}";
    case '|':
      return "\\textbar{}";
    // OT1 has no straight double quote: its slot prints a closing one there, T1's the quote.
    case '"':
      return "\\char34{}";
    case '-':
      return "-{}";
    case '`':
      return "`{}";
    case '\'':
      return "'{}";
    case ',':
      return ",{}";
    case '!':
      return "!{}";
    case '?':
      return "?{}";
    case '\t':
    case '\n':
    case '\r':
      return " ";
    default:
      return {};
  }
}

// The characters beyond ASCII written as math-mode commands, sorted by code point.
constexpr std::array<std::pair<char32_t, std::string_view>, 47> kMathForms{{
    {0x00AC, "\\neg"},        {0x0393, "\\Gamma"},
    {0x0394, "\\Delta"},      {0x0398, "\\Theta"},
    {0x039B, "\\Lambda"},     {0x039E, "\\Xi"},
    {0x03A0, "\\Pi"},         {0x03A3, "\\Sigma"},
    {0x03A5, "\\Upsilon"},    {0x03A6, "\\Phi"},
    {0x03A8, "\\Psi"},        {0x03A9, "\\Omega"},
    {0x03B1, "\\alpha"},      {0x03B2, "\\beta"},
    {0x03B3, "\\gamma"},      {0x03B4, "\\delta"},
    {0x03B5, "\\varepsilon"}, {0x03B6, "\\zeta"},
    {0x03B7, "\\eta"},        {0x03B8, "\\theta"},
    {0x03B9, "\\iota"},       {0x03BA, "\\kappa"},
    {0x03BB, "\\lambda"},     {0x03BC, "\\mu"},
    {0x03BD, "\\nu"},         {0x03BE, "\\xi"},
    {0x03C0, "\\pi"},         {0x03C1, "\\rho"},
    {0x03C2, "\\varsigma"},   {0x03C3, "\\sigma"},
    {0x03C4, "\\tau"},        {0x03C5, "\\upsilon"},
    {0x03C6, "\\varphi"},     {0x03C7, "\\chi"},
    {0x03C8, "\\psi"},        {0x03C9, "\\omega"},
    {0x03F5, "\\epsilon"},    {0x2190, "\\leftarrow"},
    {0x2192, "\\rightarrow"}, {0x2194, "\\leftrightarrow"},
    {0x2205, "\\emptyset"},   {0x2208, "\\in"},
    {0x2227, "\\wedge"},      {0x2228, "\\vee"},
    {0x2260, "\\neq"},        {0x2264, "\\leq"},
    {0x2265, "\\geq"},
}};

std::string_view math_form(char32_t c) {
  for (const auto& [code_point, form] : kMathForms) {
    if (code_point == c) return form;
  }
  return {};
}

// What an SVG file cannot hold either.
bool refused(char32_t c) {
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF;
}

// Held by the document but printed by nothing: delete and the C1 controls, which pdflatex's
// input encoding would stop at.
bool invisible(char32_t c) {
  return c >= 0x7F && c <= 0x9F;
}

}  // namespace

std::optional<char32_t> append_tex_text(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (refused(byte)) {
        out.resize(start);
        return byte;
      }
      if (const std::string_view form = ascii_form(text[i]); !form.empty()) {
        out += form;
      } else if (!invisible(byte)) {
        out += text[i];
      }
      ++i;
      continue;
    }
    const DecodedCharacter decoded = decode_character(text, i);
    const char32_t c = decoded.valid ? decoded.code_point : char32_t{0xFFFD};
    if (refused(c)) {
      out.resize(start);
      return c;
    }
    if (const std::string_view form = math_form(c); !form.empty()) {
      out += "\\ensuremath{";
      out += form;
      out += '}';
    } else if (!invisible(c)) {
      append_utf8(out, c);
    }
    i += decoded.length == 0 ? 1 : decoded.length;
  }
  return std::nullopt;
}

}  // namespace quillmap::text
