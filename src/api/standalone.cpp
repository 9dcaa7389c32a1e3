// The standalone SVG file: the one place that decides what the document becomes as a file of
// its own, for the JavaScript package's standalone() and quillmap-export alike.

#include <new>
#include <quillmap/quillmap.hpp>
#include <string>
#include <string_view>

#include "text/utf8.hpp"

namespace quillmap {

namespace {

constexpr std::string_view kNamespaceAttribute = " xmlns=\"http://www.w3.org/2000/svg\"";
constexpr std::string_view kStyleStart = "<style>";

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The first character that XML 1.0 cannot hold, or nothing. A lone surrogate's three bytes
// (which a page's string can carry) count as the surrogate.
std::optional<char32_t> unholdable(std::string_view text) {
  // The index moves on by whole characters. Malformed bytes other than an encoded surrogate are
  // stepped over and not reported.
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') return byte;
      ++i;
      continue;
    }
    // Surrogates D800 to DFFF would be encoded as ED followed by A0 to BF, which the mask picks
    // out. The length test comes first so that the third byte can be read.
    if (byte == 0xED && i + 2 < text.size() &&
        (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0xA0) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      const auto third = static_cast<unsigned char>(text[i + 2]);
      // For ED A0 80 the second byte gives 0x20 << 6 = 0x800 and the third 0, so the result is
      // D800.
      return char32_t{0xD000} | char32_t{(second & 0x3Fu) << 6} | char32_t{third & 0x3Fu};
    }
    const text::DecodedCharacter decoded = text::decode_character(text, i);
    if (decoded.valid && (decoded.code_point == 0xFFFE || decoded.code_point == 0xFFFF)) {
      return decoded.code_point;
    }
    // A decoded length of 0 still advances one byte, or the loop would never end.
    i += decoded.length == 0 ? 1 : decoded.length;
  }
  return std::nullopt;
}

std::string code_point_text(char32_t c) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string text = "U+";
  // Four hex digits up to FFFF and six above, with leading zeros kept: 0xB gives U+000B.
  int shift = c > 0xFFFF ? 20 : 12;
  for (; shift >= 0; shift -= 4) text += kDigits[(c >> shift) & 0xF];
  return text;
}

}  // namespace

Result standalone_svg(std::string_view document) noexcept {
  try {
    // The fifth character must end the tag's name, so that a longer name beginning with "<svg" is
    // refused; the size is tested before that character is read.
    if (!document.starts_with("<svg") || document.size() < 5 ||
        !(is_space(document[4]) || document[4] == '>')) {
      return make_failure(FailureKind::Specification, "Not a document that quillmap drew");
    }
    if (const auto c = unholdable(document)) {
      return make_failure(FailureKind::Specification, "The document holds " + code_point_text(*c) +
                                                          ", which an SVG file cannot hold");
    }
    const std::string_view root = document.substr(0, document.find('>'));
    bool named = false;
    for (std::size_t at = root.find("xmlns="); at != std::string_view::npos;
         at = root.find("xmlns=", at + 1)) {
      // White space must come before the match, so an attribute whose name merely ends in "xmlns"
      // does not count as the namespace.
      if (at > 0 && is_space(root[at - 1])) named = true;
    }
    std::string file;
    // The spare 32 bytes cover the 18 fixed characters of the font rule, so neither insertion
    // needs to grow the string.
    file.reserve(document.size() + kNamespaceAttribute.size() + font_stack.size() + 32);
    if (named) {
      file += document;
    } else {
      file += "<svg";
      file += kNamespaceAttribute;
      file += document.substr(4);
    }
    const std::string rule = "text{font-family:" + std::string(font_stack) + "}";
    const std::size_t style = file.find(kStyleStart);
    // The rule goes first in the first style element, where later rules of equal weight override
    // it. A file that already has it there is left alone, so converting a result again changes
    // nothing.
    if (style != std::string::npos &&
        std::string_view(file).substr(style + kStyleStart.size()).starts_with(rule) == false) {
      file.insert(style + kStyleStart.size(), rule);
    }
    return file;
  } catch (const std::bad_alloc&) {
    return make_failure(FailureKind::OutOfMemory, "Out of memory");
  }
}

}  // namespace quillmap
