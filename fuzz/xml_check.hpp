// A strict well-formedness test for the documents quillmap writes: one root element, matched
// tags, quoted and unique attributes, references that resolve, and only characters that XML
// allows. No prolog, comments or processing instructions are expected, so none are accepted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmap::fuzz {

// Whether the code point may stand in an XML document.
inline bool is_xml_character(std::uint32_t code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// Decodes the UTF-8 character at `at`, moving past it; returns 0xFFFFFFFF for ill-formed bytes.
inline std::uint32_t next_code_point(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(at);
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || at + length > text.size()) {
    ++at;
    return 0xFFFFFFFF;
  }
  std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) {
      ++at;
      return 0xFFFFFFFF;
    }
    code = (code << 6) | (byte(at + k) & 0x3F);
  }
  at += length;
  return code;
}

class XmlCheck {
 public:
  explicit XmlCheck(std::string_view text) : text_(text) {}

  // Empty when the text is a well-formed document, else what is wrong and where.
  std::string fault() {
    if (!at('<')) return here("the document does not open with an element");
    std::vector<std::string_view> open;
    bool root_closed = false;
    while (pos_ < text_.size()) {
      if (root_closed) return here("something follows the root element");
      if (!at('<')) {
        if (open.empty()) return here("text outside the root element");
        if (std::string fault = character_data(); !fault.empty()) return fault;
        continue;
      }
      ++pos_;
      if (at('/')) {
        ++pos_;
        const std::string_view name = xml_name();
        skip_spaces();
        if (name.empty() || !at('>')) return here("a malformed end tag");
        ++pos_;
        if (open.empty() || open.back() != name) return here("an end tag that does not match");
        open.pop_back();
        root_closed = open.empty();
        continue;
      }
      const std::string_view name = xml_name();
      if (name.empty()) return here("a start tag without a name");
      std::vector<std::string_view> attributes;
      for (;;) {
        const bool spaced = skip_spaces();
        if (at('>')) {
          ++pos_;
          open.push_back(name);
          break;
        }
        if (at('/')) {
          ++pos_;
          if (!at('>')) return here("a '/' in a tag not followed by '>'");
          ++pos_;
          root_closed = open.empty();
          break;
        }
        if (!spaced) return here("an attribute not set off by white space");
        const std::string_view attribute = xml_name();
        if (attribute.empty()) return here("an attribute without a name");
        for (const std::string_view seen : attributes) {
          if (seen == attribute) return here("a repeated attribute");
        }
        attributes.push_back(attribute);
        skip_spaces();
        if (!at('=')) return here("an attribute without '='");
        ++pos_;
        skip_spaces();
        if (std::string fault = attribute_value(); !fault.empty()) return fault;
      }
    }
    if (!root_closed) return here("the root element is not closed");
    return {};
  }

 private:
  bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

  std::string here(std::string_view what) const {
    return std::string(what) + " at byte " + std::to_string(pos_);
  }

  bool skip_spaces() {
    const std::size_t before = pos_;
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
    return pos_ != before;
  }

  // ASCII names are all this document uses.
  std::string_view xml_name() {
    const std::size_t begin = pos_;
    const auto letter = [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    };
    if (pos_ < text_.size() && letter(text_[pos_])) {
      ++pos_;
      while (pos_ < text_.size() &&
             (letter(text_[pos_]) || (text_[pos_] >= '0' && text_[pos_] <= '9') ||
              text_[pos_] == '-' || text_[pos_] == '.'))
        ++pos_;
    }
    return text_.substr(begin, pos_ - begin);
  }

  std::string reference() {
    const std::size_t end = text_.find(';', pos_);
    if (end == std::string_view::npos) return here("an '&' that begins no reference");
    const std::string_view body = text_.substr(pos_ + 1, end - pos_ - 1);
    if (body == "amp" || body == "lt" || body == "gt" || body == "quot" || body == "apos") {
      pos_ = end + 1;
      return {};
    }
    if (body.size() >= 2 && body[0] == '#') {
      const bool hex = body[1] == 'x';
      std::uint32_t code = 0;
      std::size_t digits = 0;
      for (std::size_t k = hex ? 2 : 1; k < body.size(); ++k, ++digits) {
        const char c = body[k];
        unsigned value = 0;
        if (c >= '0' && c <= '9') {
          value = static_cast<unsigned>(c - '0');
        } else if (hex && c >= 'a' && c <= 'f') {
          value = static_cast<unsigned>(c - 'a' + 10);
        } else if (hex && c >= 'A' && c <= 'F') {
          value = static_cast<unsigned>(c - 'A' + 10);
        } else {
          return here("a malformed character reference");
        }
        code = code * (hex ? 16 : 10) + value;
        if (code > 0x10FFFF) return here("a character reference out of range");
      }
      if (digits == 0 || !is_xml_character(code))
        return here("a character reference to a non-character");
      pos_ = end + 1;
      return {};
    }
    return here("an unknown entity reference");
  }

  std::string character(bool in_attribute) {
    const char c = text_[pos_];
    if (c == '&') return reference();
    if (in_attribute && c == '<') return here("a '<' in an attribute value");
    if (!in_attribute && text_.substr(pos_, 3) == "]]>") return here("']]>' in character data");
    const std::size_t begin = pos_;
    const std::uint32_t code = next_code_point(text_, pos_);
    if (code == 0xFFFFFFFF) {
      pos_ = begin;
      return here("bytes that are not UTF-8");
    }
    if (!is_xml_character(code)) {
      pos_ = begin;
      return here("a character that XML does not allow");
    }
    return {};
  }

  std::string character_data() {
    while (pos_ < text_.size() && !at('<')) {
      if (std::string fault = character(false); !fault.empty()) return fault;
    }
    return {};
  }

  std::string attribute_value() {
    if (!at('"') && !at('\'')) return here("an unquoted attribute value");
    const char quote = text_[pos_++];
    while (!at(quote)) {
      if (pos_ >= text_.size()) return here("an attribute value that does not end");
      if (std::string fault = character(true); !fault.empty()) return fault;
    }
    ++pos_;
    return {};
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace quillmap::fuzz
