#include "format/json_reader.hpp"

#include <limits>

#include "format/byte_scan.hpp"
#include "format/value_description.hpp"
#include "text/char_conversion.hpp"
#include "text/utf8.hpp"

namespace quillmap::format {

namespace {

constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";

bool is_digit(int byte) {
  return byte >= '0' && byte <= '9';
}

int hex_value(int byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  return -1;
}

}  // namespace

// ---- failures ---------------------------------------------------------------------------

SourceSpan JsonReader::fault_span() const {
  const std::uint64_t end = source_.offset();
  if (at_end_ || end == 0) return SourceSpan{end, end, line_, column_};
  return SourceSpan{end - 1, end, line_, column_};
}

void JsonReader::fail(std::string_view message) const {
  fail_spanning(message, fault_span());
}

void JsonReader::fail_spanning(std::string_view message, SourceSpan span) const {
  throw ReadFailure{SpecificationError{std::string(message), line_, column_, span}};
}

void JsonReader::fail_unpositioned(std::string message) {
  throw ReadFailure{SpecificationError{std::move(message), 0, 0, std::nullopt}};
}

void JsonReader::fail_unpositioned(std::string message, SourceSpan span) {
  throw ReadFailure{SpecificationError{std::move(message), 0, 0, span}};
}

void JsonReader::fail_covering_enclosing(std::string message, bool value_unread) {
  throw ReadFailure{
      SpecificationError{std::move(message), 0, 0, std::nullopt},
      value_unread ? ReadFailure::Cover::EnclosingFromKey : ReadFailure::Cover::Enclosing};
}

void JsonReader::cover_enclosing(ReadFailure& failure, SourceSpan open) {
  if (failure.cover == ReadFailure::Cover::Nothing || failure.error.span) return;
  if (failure.cover == ReadFailure::Cover::EnclosingFromKey) {
    try {
      skip_rest_of_object();
    } catch (const ReadFailure&) {
      // The span then ends where the object stops making sense.
    }
  }
  failure.error.span = through_here(open);
}

// The span is the whole value, though the message only needs its beginning: an array or
// object is read past for it once the error is made.
void JsonReader::fail_invalid_type(std::string_view expected) {
  const SourceSpan start = value_start();
  std::string message = "invalid type: ";
  message += describe_value();
  message += ", expected ";
  message += expected;
  const std::uint64_t line = line_;
  const std::uint64_t column = column_;
  if (has_peeked_ && (peeked_ == '[' || peeked_ == '{')) {
    try {
      skip_value();
    } catch (const ReadFailure&) {
      // The span then ends where the value stops making sense.
    }
  }
  throw ReadFailure{SpecificationError{std::move(message), line, column, through_here(start)}};
}

int JsonReader::end_of_stream() {
  at_end_ = true;
  if (source_.failed()) fail_unpositioned(source_.failure_text());
  return end_of_input;
}

// ---- arrays and objects -----------------------------------------------------------------

void JsonReader::open_nested() {
  if (--depth_budget_ == 0) fail("recursion limit exceeded");
  take();
}

// Inlined into the loops over elements and members, which take one for each.
[[gnu::always_inline]] inline int JsonReader::take_separator(int byte, int closing,
                                                             const char* missing_separator) {
  if (byte != ',') fail(missing_separator);
  take();
  byte = skip_whitespace();
  if (byte == closing) fail_trailing_comma();
  if (byte == end_of_input) fail("EOF while parsing a value");
  return byte;
}

// At the closing bracket or brace, which is looked at. The comma is found by looking back
// over the whitespace before it within the buffer, so that taking a comma costs nothing
// more; when the buffer no longer holds the comma and the start of its line, the failure
// has no span.
void JsonReader::fail_trailing_comma() const {
  constexpr std::string_view message = "trailing comma";
  const char* const start = source_.buffer_start();
  const char* const closing = source_.buffered_begin() - 1;
  const char* comma = closing;
  std::uint64_t line_feeds = 0;
  while (comma != start && *comma != ',') {
    --comma;
    if (*comma == '\n') ++line_feeds;
  }
  if (*comma != ',')
    throw ReadFailure{SpecificationError{std::string(message), line_, column_, std::nullopt}};
  const std::uint64_t begin = source_.buffer_offset() + static_cast<std::uint64_t>(comma - start);
  if (line_feeds == 0) {
    fail_spanning(message, SourceSpan{begin, begin + 1, line_,
                                      column_ - static_cast<std::uint64_t>(closing - comma)});
  }
  const char* line_start = comma;
  while (line_start != start && line_start[-1] != '\n') --line_start;
  if (line_start == start && source_.buffer_offset() != 0) {
    throw ReadFailure{SpecificationError{std::string(message), line_, column_, std::nullopt}};
  }
  fail_spanning(message, SourceSpan{begin, begin + 1, line_ - line_feeds,
                                    static_cast<std::uint64_t>(comma - line_start) + 1});
}

bool JsonReader::Elements::next() {
  int byte = reader_.skip_whitespace();
  if (byte == end_of_input) reader_.fail("EOF while parsing a list");
  if (byte == ']') return false;
  if (!first_) byte = reader_.take_separator(byte, ']', "expected `,` or `]`");
  first_ = false;
  return true;
}

[[gnu::always_inline]] inline bool JsonReader::Members::before_key() {
  int byte = reader_.skip_whitespace();
  if (byte == end_of_input) reader_.fail("EOF while parsing an object");
  if (byte == '}') return false;
  if (!first_) byte = reader_.take_separator(byte, '}', "expected `,` or `}`");
  if (byte != '"') reader_.fail("key must be a string");
  return true;
}

bool JsonReader::Members::next_key(std::string& key) {
  if (!before_key()) return false;
  const std::uint64_t begin = reader_.offset();
  key_ = SourceSpan{begin, begin, reader_.line_, reader_.column_};
  reader_.take();
  reader_.parse_string(key);
  key_.end = reader_.offset();
  first_ = false;
  return true;
}

bool JsonReader::Members::next_key(std::string& key, SourceSpan& span) {
  if (!next_key(key)) return false;
  span = key_;
  return true;
}

void JsonReader::Members::colon() {
  const int byte = reader_.skip_whitespace();
  if (byte == end_of_input) reader_.fail("EOF while parsing an object");
  if (byte != ':') reader_.fail("expected `:`");
  reader_.take();
}

void JsonReader::finish_array() {
  int byte = skip_whitespace();
  if (byte == end_of_input) fail("EOF while parsing a list");
  if (byte == ']') {
    take();
    return;
  }
  if (byte == ',') {
    take();
    byte = skip_whitespace();
    if (byte == ']') fail_trailing_comma();
  }
  fail("trailing characters");
}

void JsonReader::finish_object() {
  const int byte = skip_whitespace();
  if (byte == end_of_input) fail("EOF while parsing an object");
  if (byte == '}') {
    take();
    return;
  }
  if (byte == ',') fail("trailing comma");
  fail("trailing characters");
}

// ---- scalars ----------------------------------------------------------------------------

void JsonReader::parse_literal(std::string_view rest) {
  take();
  for (const char expected : rest) {
    const int byte = next();
    if (byte == end_of_input) fail("EOF while parsing a value");
    if (byte != static_cast<unsigned char>(expected)) fail("expected ident");
  }
}

JsonReader::Number JsonReader::parse_number() {
  number_text_.clear();
  const SourceSpan start = value_start();
  int byte = peek();
  const bool negative = byte == '-';
  if (negative) {
    take();
    number_text_ += '-';
    byte = peek();
    if (byte == end_of_input) fail("EOF while parsing a value");
    if (!is_digit(byte)) fail("invalid number");
  }

  std::uint64_t integer = 0;
  bool integer_overflow = false;
  bool significand_nonzero = false;
  if (byte == '0') {
    take();
    number_text_ += '0';
    byte = peek();
    if (is_digit(byte)) fail("invalid number");
  } else {
    significand_nonzero = true;
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    do {
      take();
      number_text_ += static_cast<char>(byte);
      const auto digit = static_cast<std::uint64_t>(byte - '0');
      if (integer > (max - digit) / 10) {
        integer_overflow = true;
      } else {
        integer = integer * 10 + digit;
      }
      byte = peek();
    } while (is_digit(byte));
  }

  bool is_float = false;
  if (byte == '.') {
    is_float = true;
    take();
    number_text_ += '.';
    byte = peek();
    if (byte == end_of_input) fail("EOF while parsing a value");
    if (!is_digit(byte)) fail("invalid number");
    do {
      take();
      number_text_ += static_cast<char>(byte);
      if (byte != '0') significand_nonzero = true;
      byte = peek();
    } while (is_digit(byte));
  }

  bool exponent_overflow = false;
  if (byte == 'e' || byte == 'E') {
    is_float = true;
    take();
    number_text_ += 'e';
    byte = peek();
    bool exponent_negative = false;
    if (byte == '+' || byte == '-') {
      exponent_negative = byte == '-';
      take();
      number_text_ += static_cast<char>(byte);
      byte = peek();
    }
    if (byte == end_of_input) fail("EOF while parsing a value");
    if (!is_digit(byte)) fail("invalid number");
    std::int64_t exponent = 0;
    do {
      take();
      if (!exponent_overflow) {
        exponent = exponent * 10 + (byte - '0');
        if (exponent > 2147483647) {
          if (significand_nonzero && !exponent_negative)
            fail_spanning("number out of range",
                          SourceSpan{start.begin, source_.offset(), start.line, start.column});
          exponent_overflow = true;  // the value is zero; the digits are only checked
        } else {
          number_text_ += static_cast<char>(byte);
        }
      }
      byte = peek();
    } while (is_digit(byte));
  }

  Number number{};
  if (!is_float && !integer_overflow) {
    if (!negative) {
      number.kind = Number::Kind::Unsigned;
      number.unsigned_value = integer;
      return number;
    }
    constexpr std::uint64_t magnitude_of_min = std::uint64_t{1} << 63;
    if (integer != 0 && integer <= magnitude_of_min) {
      number.kind = Number::Kind::Negative;
      number.negative_value = integer == magnitude_of_min ? std::numeric_limits<std::int64_t>::min()
                                                          : -static_cast<std::int64_t>(integer);
      return number;
    }
  }
  number.kind = Number::Kind::Float;
  if (exponent_overflow) {
    number.float_value = negative ? -0.0 : 0.0;
    return number;
  }
  const char* const begin = number_text_.data();
  const char* const end = begin + number_text_.size();
  const auto result = text::from_chars(begin, end, number.float_value);
  if (result.ec == std::errc::result_out_of_range)
    number.float_value = out_of_range_or_zero(negative, start);
  return number;
}

// The conversion reports a magnitude past either end of the doubles; which end it is
// follows from the decimal exponent of the leading significant digit.
double JsonReader::out_of_range_or_zero(bool negative, SourceSpan number) const {
  const std::string_view text = number_text_;
  std::size_t i = negative ? 1 : 0;
  const std::size_t integer_start = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  std::int64_t leading = 0;
  if (text[integer_start] != '0') {
    leading = static_cast<std::int64_t>(i - integer_start) - 1;
  } else {
    leading = -1;
    if (i < text.size() && text[i] == '.') {
      ++i;
      while (i < text.size() && text[i] == '0') {
        --leading;
        ++i;
      }
    }
  }
  std::int64_t exponent = 0;
  const std::size_t e = text.find('e');
  if (e != std::string_view::npos) {
    std::size_t j = e + 1;
    const bool exponent_negative = text[j] == '-';
    if (text[j] == '+' || text[j] == '-') ++j;
    for (; j < text.size(); ++j) exponent = exponent * 10 + (text[j] - '0');
    if (exponent_negative) exponent = -exponent;
  }
  if (leading + exponent > 0) fail_spanning("number out of range", through_here(number));
  return negative ? -0.0 : 0.0;
}

// At the last digit of a \u escape, which the span covers whole.
void JsonReader::fail_lone_surrogate() const {
  constexpr std::uint64_t escape = 6;
  const std::uint64_t end = source_.offset();
  fail_spanning("lone leading surrogate in hex escape",
                SourceSpan{end - escape, end, line_, column_ - (escape - 1)});
}

unsigned JsonReader::parse_hex4() {
  unsigned code = 0;
  for (int i = 0; i < 4; ++i) {
    const int byte = next();
    if (byte == end_of_input) fail("EOF while parsing a string");
    const int value = hex_value(byte);
    if (value < 0) fail("invalid escape");
    code = code * 16 + static_cast<unsigned>(value);
  }
  return code;
}

void JsonReader::parse_escape(std::string& out) {
  const int byte = next();
  switch (byte) {
    case end_of_input:
      fail("EOF while parsing a string");
    case '"':
      out += '"';
      return;
    case '\\':
      out += '\\';
      return;
    case '/':
      out += '/';
      return;
    case 'b':
      out += '\b';
      return;
    case 'f':
      out += '\f';
      return;
    case 'n':
      out += '\n';
      return;
    case 'r':
      out += '\r';
      return;
    case 't':
      out += '\t';
      return;
    case 'u':
      break;
    default:
      fail("invalid escape");
  }
  unsigned code = parse_hex4();
  if (code >= 0xdc00 && code <= 0xdfff) fail_lone_surrogate();
  if (code >= 0xd800 && code <= 0xdbff) {
    int follow = next();
    if (follow == end_of_input) fail("EOF while parsing a string");
    if (follow != '\\') fail("unexpected end of hex escape");
    follow = next();
    if (follow == end_of_input) fail("EOF while parsing a string");
    if (follow != 'u') fail("unexpected end of hex escape");
    const unsigned low = parse_hex4();
    if (low < 0xdc00 || low > 0xdfff) fail_lone_surrogate();
    code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
  }
  text::append_utf8(out, static_cast<char32_t>(code));
}

// The opening quote has been taken, so no byte is looked at and the source's buffer can
// be scanned directly; a plain run holds no line feed, so only the column moves.
void JsonReader::parse_string(std::string& out) {
  out.clear();
  // Escapes always give whole UTF-8 sequences, so only raw bytes above 0x7F call for
  // the UTF-8 test.
  std::uint64_t high_bits = 0;
  bool escaped = false;
  for (;;) {
    const char* const run = source_.buffered_begin();
    const char* const p = string_run_end(run, source_.buffered_end(), high_bits);
    if (p != run) {
      out.append(run, p);
      column_ += static_cast<std::uint64_t>(p - run);
      source_.consume_to(p);
    }
    const int byte = next();
    if (byte == end_of_input) fail("EOF while parsing a string");
    if (byte == '"') break;
    if (byte == '\\') {
      parse_escape(out);
      escaped = true;
    } else if (byte < 0x20) {
      fail(kControlCharacter);
    } else {
      out += static_cast<char>(byte);  // the first byte of a fresh buffer
      high_bits |= static_cast<unsigned>(byte) & 0x80U;
    }
  }
  if (high_bits != 0 && !text::is_valid_utf8(out)) fail_invalid_utf8(out, escaped);
}

// At the closing quote. Without escapes the text is the string's bytes as they stand, on one
// line, so the span can be the first byte that breaks UTF-8; with them, it is the quote.
void JsonReader::fail_invalid_utf8(std::string_view text, bool escaped) const {
  constexpr std::string_view message = "invalid unicode code point";
  if (escaped) fail(message);
  std::size_t bad = 0;
  while (bad < text.size()) {
    const text::DecodedCharacter character = text::decode_character(text, bad);
    if (!character.valid) break;
    bad += character.length;
  }
  const std::uint64_t quote = source_.offset() - 1;
  const std::uint64_t from_quote = text.size() - bad;
  fail_spanning(
      message, SourceSpan{quote - from_quote, quote - from_quote + 1, line_, column_ - from_quote});
}

void JsonReader::read_string(std::string& out, std::string_view expected) {
  if (skip_whitespace() != '"') fail_invalid_type(expected);
  take();
  parse_string(out);
}

bool JsonReader::read_optional_string(std::string& out, std::string_view expected) {
  if (skip_whitespace() == 'n') {
    parse_literal("ull");
    return false;
  }
  read_string(out, expected);
  return true;
}

std::string JsonReader::describe_value() {
  const int byte = skip_whitespace();
  switch (byte) {
    case end_of_input:
      fail("EOF while parsing a value");
    case 'n':
      parse_literal("ull");
      return "null";
    case 't':
      parse_literal("rue");
      return "boolean `true`";
    case 'f':
      parse_literal("alse");
      return "boolean `false`";
    case '"':
      take();
      parse_string(scratch_);
      return describe_string(scratch_);
    case '[':
      return "sequence";
    case '{':
      return "map";
    default:
      break;
  }
  if (byte != '-' && !is_digit(byte)) fail("expected value");
  const Number number = parse_number();
  switch (number.kind) {
    case Number::Kind::Unsigned:
      return describe_unsigned(number.unsigned_value);
    case Number::Kind::Negative:
      return describe_negative(number.negative_value);
    case Number::Kind::Float:
      break;
  }
  return describe_float(number.float_value);
}

// ---- buffered values --------------------------------------------------------------------

JsonValue JsonReader::buffer_value() {
  const int byte = skip_whitespace();
  switch (byte) {
    case end_of_input:
      fail("EOF while parsing a value");
    case 'n':
      parse_literal("ull");
      return JsonValue{nullptr};
    case 't':
      parse_literal("rue");
      return JsonValue{true};
    case 'f':
      parse_literal("alse");
      return JsonValue{false};
    case '"': {
      take();
      std::string text;
      parse_string(text);
      return JsonValue{std::move(text)};
    }
    case '[': {
      JsonValue elements{JsonArray{}};
      buffer_value_into(elements);
      return elements;
    }
    case '{': {
      JsonValue members{JsonObject{}};
      buffer_value_into(members);
      return members;
    }
    default:
      break;
  }
  if (byte != '-' && !is_digit(byte)) fail("expected value");
  const Number number = parse_number();
  switch (number.kind) {
    case Number::Kind::Unsigned:
      return JsonValue{number.unsigned_value};
    case Number::Kind::Negative:
      return JsonValue{number.negative_value};
    case Number::Kind::Float:
      break;
  }
  return JsonValue{number.float_value};
}

// Strings, arrays and objects are read into the storage that out already holds for that
// kind, so a held member reused from one transition to the next costs no allocation.
void JsonReader::buffer_value_into(JsonValue& out) {
  const int byte = skip_whitespace();
  if (byte == '"') {
    take();
    auto* text = std::get_if<std::string>(&out.data);
    if (text == nullptr) text = &out.data.emplace<std::string>();
    parse_string(*text);
    return;
  }
  if (byte == '[') {
    auto* elements = std::get_if<JsonArray>(&out.data);
    if (elements == nullptr) elements = &out.data.emplace<JsonArray>();
    std::size_t count = 0;
    read_array("", [&](Elements& each) {
      while (each.next()) {
        if (count == elements->size()) elements->emplace_back();
        buffer_value_into((*elements)[count++]);
      }
    });
    elements->resize(count);
    return;
  }
  if (byte == '{') {
    auto* members = std::get_if<JsonObject>(&out.data);
    if (members == nullptr) members = &out.data.emplace<JsonObject>();
    std::size_t count = 0;
    read_object("", [&](Members& each) {
      for (;;) {
        if (count == members->size()) members->emplace_back();
        JsonMember& member = (*members)[count];
        if (!each.next_key(member.key)) break;
        each.colon();
        buffer_value_into(member.value);
        ++count;
      }
    });
    members->resize(count);
    return;
  }
  out = buffer_value();
}

// ---- skipped values ---------------------------------------------------------------------

void JsonReader::skip_string() {
  for (;;) {
    const char* const run = source_.buffered_begin();
    std::uint64_t high_bits = 0;  // not tested in skipped strings
    const char* const p = string_run_end(run, source_.buffered_end(), high_bits);
    column_ += static_cast<std::uint64_t>(p - run);
    source_.consume_to(p);
    int byte = next();
    if (byte == end_of_input) fail("EOF while parsing a string");
    if (byte == '"') return;
    if (byte == '\\') {
      byte = next();
      switch (byte) {
        case end_of_input:
          fail("EOF while parsing a string");
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
          break;
        case 'u':
          parse_hex4();
          break;
        default:
          fail("invalid escape");
      }
    } else if (byte < 0x20) {
      fail(kControlCharacter);
    }
  }
}

// The grammar only; a number cut off where a digit is due is "invalid number" here.
void JsonReader::skip_number() {
  int byte = peek();
  if (byte == '-') {
    take();
    byte = peek();
    if (!is_digit(byte)) fail("invalid number");
  }
  if (byte == '0') {
    take();
    byte = peek();
    if (is_digit(byte)) fail("invalid number");
  } else {
    do {
      take();
      byte = peek();
    } while (is_digit(byte));
  }
  if (byte == '.') {
    take();
    byte = peek();
    if (!is_digit(byte)) fail("invalid number");
    do {
      take();
      byte = peek();
    } while (is_digit(byte));
  }
  if (byte == 'e' || byte == 'E') {
    take();
    byte = peek();
    if (byte == '+' || byte == '-') {
      take();
      byte = peek();
    }
    if (!is_digit(byte)) fail("invalid number");
    do {
      take();
      byte = peek();
    } while (is_digit(byte));
  }
}

void JsonReader::skip_rest_of_object() {
  skip_colon();
  skip_value();
  for (;;) {
    int byte = skip_whitespace();
    if (byte == end_of_input) fail("EOF while parsing an object");
    if (byte == '}') {
      take();
      return;
    }
    if (byte != ',') fail("expected `,` or `}`");
    take();
    byte = skip_whitespace();
    if (byte != '"') fail("key must be a string");
    take();
    skip_string();
    skip_colon();
    skip_value();
  }
}

void JsonReader::skip_colon() {
  const int byte = skip_whitespace();
  if (byte == end_of_input) fail("EOF while parsing an object");
  if (byte != ':') fail("expected `:`");
  take();
}

void JsonReader::skip_value() {
  std::vector<char>& open = skip_stack_;
  open.clear();
  for (;;) {
    // A value is due.
    int byte = skip_whitespace();
    switch (byte) {
      case end_of_input:
        fail("EOF while parsing a value");
      case 'n':
        parse_literal("ull");
        break;
      case 't':
        parse_literal("rue");
        break;
      case 'f':
        parse_literal("alse");
        break;
      case '"':
        take();
        skip_string();
        break;
      case '[':
        take();
        byte = skip_whitespace();
        if (byte == end_of_input) fail("EOF while parsing a list");
        if (byte == ']') {
          take();
          break;
        }
        open.push_back('[');
        continue;
      case '{':
        take();
        byte = skip_whitespace();
        if (byte == end_of_input) fail("EOF while parsing an object");
        if (byte == '}') {
          take();
          break;
        }
        if (byte != '"') fail("key must be a string");
        take();
        skip_string();
        skip_colon();
        open.push_back('{');
        continue;
      default:
        if (byte != '-' && !is_digit(byte)) fail("expected value");
        skip_number();
        break;
    }
    // A value has ended: close what ends with it, up to the next value that is due.
    bool value_due = false;
    while (!value_due) {
      if (open.empty()) return;
      byte = skip_whitespace();
      if (open.back() == '[') {
        if (byte == end_of_input) fail("EOF while parsing a list");
        if (byte == ',') {
          take();
          value_due = true;
        } else if (byte == ']') {
          take();
          open.pop_back();
        } else {
          fail("expected `,` or `]`");
        }
      } else {
        if (byte == end_of_input) fail("EOF while parsing an object");
        if (byte == ',') {
          take();
          byte = skip_whitespace();
          if (byte == end_of_input) fail("EOF while parsing an object");
          if (byte != '"') fail("key must be a string");
          take();
          skip_string();
          skip_colon();
          value_due = true;
        } else if (byte == '}') {
          take();
          open.pop_back();
        } else {
          fail("expected `,` or `}`");
        }
      }
    }
  }
}

void JsonReader::expect_end_of_input() {
  if (skip_whitespace() != end_of_input) fail("trailing characters");
}

}  // namespace quillmap::format
