// The JSON text layer under the specification reader: strict JSON read one byte at a time,
// with the position of every byte that has been read, taken or only looked at.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/byte_source.hpp"
#include "format/json_value.hpp"
#include "format/source_spans.hpp"
#include "format/specification_error.hpp"

namespace quillmap::format {

// Carries the first error out of the reader; read_specification catches it and returns
// the error. Nothing else of the reader's state is used after one is thrown.
struct ReadFailure {
  // Which bytes a failure raised without a span stands for, once the array or object that
  // holds it has been read: none, that array or object, or (a repeated key, its value still
  // unread) that object, read past to its closing brace for the span alone.
  enum class Cover : std::uint8_t { Nothing, Enclosing, EnclosingFromKey };

  SpecificationError error;
  Cover cover = Cover::Nothing;
};

class JsonReader {
 public:
  static constexpr int end_of_input = ByteSource::end_of_stream;

  explicit JsonReader(ByteSource& source) : source_(source) {}
  JsonReader(const JsonReader&) = delete;
  JsonReader& operator=(const JsonReader&) = delete;

  std::uint64_t line() const { return line_; }
  std::uint64_t column() const { return column_; }
  // The size of the whole input when it is known beforehand, 0 otherwise (ByteSource).
  std::size_t source_size_hint() const { return source_.size_hint(); }

  // Skips whitespace and looks at the byte that follows (end_of_input at the end).
  int peek_value() { return skip_whitespace(); }

  // The bytes taken so far; a byte only looked at is not counted.
  std::uint64_t offset() const { return source_.offset() - (has_peeked_ ? 1 : 0); }
  // Skips whitespace and gives an empty span at the value that follows, at the byte looked at.
  SourceSpan value_start() {
    skip_whitespace();
    const std::uint64_t begin = offset();
    return SourceSpan{begin, begin, line_, column_};
  }
  // The span from `start` up to the bytes taken so far.
  SourceSpan through_here(SourceSpan start) const {
    start.end = offset();
    return start;
  }
  // Gives a failure that covers the array or object opened at `open` its span, once that
  // array or object has been read as far as it goes (see ReadFailure::Cover).
  void cover_enclosing(ReadFailure& failure, SourceSpan open);

  // For a scanner that reads a whole value on its own: once peek_value() has looked at the
  // value's first byte, [scan_begin(), scan_end()) holds the buffered bytes after it.
  // take_scanned(to) then takes that first byte and every byte up to `to` as read; they
  // must hold no line feed. A scanner that gives up takes nothing, and the value is read
  // as usual from the same byte. Such a value counts as one more level of nesting.
  const char* scan_begin() const { return source_.buffered_begin(); }
  const char* scan_end() const { return source_.buffered_end(); }
  bool may_open_nested() const { return depth_budget_ > 1; }
  void take_scanned(const char* to) {
    column_ += static_cast<std::uint64_t>(to - source_.buffered_begin());
    source_.consume_to(to);
    has_peeked_ = false;
  }

  // Failures. fail() positions the error where the reader stands now, on the byte read last
  // (an empty span at the end of input, once that has been reached).
  [[noreturn]] void fail(std::string_view message) const;
  [[noreturn]] void fail_spanning(std::string_view message, SourceSpan span) const;
  [[noreturn]] static void fail_unpositioned(std::string message);
  [[noreturn]] static void fail_unpositioned(std::string message, SourceSpan span);
  // For a fault of the array or object being read as a whole (ReadFailure::Cover).
  [[noreturn]] static void fail_covering_enclosing(std::string message, bool value_unread);
  // Reads the value at hand far enough to describe it, then fails with
  // "invalid type: {description}, expected {expected}" right after it.
  [[noreturn]] void fail_invalid_type(std::string_view expected);

  // A string value into out; any other value fails as the wrong kind.
  void read_string(std::string& out, std::string_view expected);
  // As read_string, but the literal null gives false and leaves out alone.
  bool read_optional_string(std::string& out, std::string_view expected);

  // Hands out the elements of an array being read: next() skips to the next element and
  // says whether there is one; the caller then reads it.
  class Elements {
   public:
    bool next();

   private:
    friend class JsonReader;
    explicit Elements(JsonReader& reader) : reader_(reader) {}
    JsonReader& reader_;
    bool first_ = true;
  };

  // Hands out the keys of an object being read: next_key() reads the next key, if there
  // is one; the caller then takes the colon with colon() and reads, buffers or skips the
  // value, or fails on the key itself before the colon.
  class Members {
   public:
    bool next_key(std::string& key);
    // The same, with the span of the key's string, quotes included.
    bool next_key(std::string& key, SourceSpan& span);
    void colon();
    // The key read last, its quotes included.
    SourceSpan key_span() const { return key_; }

   private:
    friend class JsonReader;
    explicit Members(JsonReader& reader) : reader_(reader) {}
    // Takes what stands before the next key; false at the closing brace.
    bool before_key();
    JsonReader& reader_;
    bool first_ = true;
    SourceSpan key_{};
  };

  // Reads an array (an object) with body(Elements&) (body(Members&)), then the end test.
  // A value of another kind fails as the wrong kind. An error without a position that
  // leaves the body gets the position reached by the end test, whose own outcome is
  // then of no interest.
  template <class Body>
  void read_array(std::string_view expected, Body&& body);
  template <class Body>
  void read_object(std::string_view expected, Body&& body);

  // Reads one value in full into a tree, with every test of a read value, reusing the
  // storage that out already holds.
  void buffer_value_into(JsonValue& out);
  // Reads past one value of any depth without keeping it, with the lenient tests of
  // skipped values; iterative, one byte of memory per open array or object.
  void skip_value();
  // Only whitespace may follow the document.
  void expect_end_of_input();

 private:
  struct Number {
    enum class Kind { Unsigned, Negative, Float } kind;
    std::uint64_t unsigned_value = 0;
    std::int64_t negative_value = 0;
    double float_value = 0;
  };

  void count(int byte) {
    if (byte == '\n') {
      ++line_;
      column_ = 0;
    } else {
      ++column_;
    }
  }
  int peek() {
    if (has_peeked_) return peeked_;
    const int byte = source_.next();
    if (byte == end_of_input) return end_of_stream();
    count(byte);
    peeked_ = byte;
    has_peeked_ = true;
    return byte;
  }
  int next() {
    if (has_peeked_) {
      has_peeked_ = false;
      return peeked_;
    }
    const int byte = source_.next();
    if (byte == end_of_input) return end_of_stream();
    count(byte);
    return byte;
  }
  void take() { has_peeked_ = false; }
  static bool is_whitespace(int byte) {
    return byte == ' ' || byte == '\n' || byte == '\t' || byte == '\r';
  }
  int skip_whitespace() {
    int byte = peek();
    while (is_whitespace(byte)) {
      has_peeked_ = false;
      skip_buffered_whitespace();
      byte = peek();
    }
    return byte;
  }
  // Indentation comes in runs; they are counted straight from the buffer.
  void skip_buffered_whitespace() {
    const char* p = source_.buffered_begin();
    const char* const end = source_.buffered_end();
    std::uint64_t line = line_;
    std::uint64_t column = column_;
    for (; p != end; ++p) {
      const char byte = *p;
      if (byte == ' ' || byte == '\t' || byte == '\r') {
        ++column;
      } else if (byte == '\n') {
        ++line;
        column = 0;
      } else {
        break;
      }
    }
    line_ = line;
    column_ = column;
    source_.consume_to(p);
  }
  // The end of the source: end_of_input, or a thrown failure when a read failed.
  int end_of_stream();
  // The byte read last, or an empty span at the end of input.
  SourceSpan fault_span() const;
  // Once a key has been read and its value not: reads past the rest of the object, with the
  // lenient tests of skipped values.
  void skip_rest_of_object();

  void open_nested();  // the '[' or '{' is looked at
  // Between two elements or members: the separator must be a comma, and a value must follow it.
  // Returns the byte after the comma and its whitespace.
  int take_separator(int byte, int closing, const char* missing_separator);
  [[noreturn, gnu::cold, gnu::noinline]] void fail_trailing_comma() const;
  void close_nested() { ++depth_budget_; }
  void finish_array();
  void finish_object();
  template <class Finish>
  void position_after(ReadFailure& failure, Finish finish);

  void parse_literal(std::string_view rest);
  Number parse_number();
  double out_of_range_or_zero(bool negative, SourceSpan number) const;
  void parse_string(std::string& out);
  [[noreturn]] void fail_invalid_utf8(std::string_view text, bool escaped) const;
  [[noreturn]] void fail_lone_surrogate() const;
  void parse_escape(std::string& out);
  unsigned parse_hex4();
  void skip_string();
  void skip_number();
  void skip_colon();
  std::string describe_value();
  JsonValue buffer_value();

  ByteSource& source_;
  std::uint64_t line_ = 1;
  std::uint64_t column_ = 0;
  int peeked_ = 0;
  bool has_peeked_ = false;
  bool at_end_ = false;  // the source has ended
  unsigned depth_budget_ = 128;
  std::string number_text_;
  std::string scratch_;
  std::vector<char> skip_stack_;
};

template <class Finish>
void JsonReader::position_after(ReadFailure& failure, Finish finish) {
  if (failure.error.line != 0) return;
  try {
    (this->*finish)();
  } catch (const ReadFailure&) {
    // Only the position it reached matters.
  }
  failure.error.line = line_;
  failure.error.column = column_;
}

template <class Body>
void JsonReader::read_array(std::string_view expected, Body&& body) {
  if (skip_whitespace() != '[') fail_invalid_type(expected);
  open_nested();
  try {
    Elements elements(*this);
    body(elements);
  } catch (ReadFailure& failure) {
    close_nested();
    position_after(failure, &JsonReader::finish_array);
    throw;
  }
  close_nested();
  finish_array();
}

template <class Body>
void JsonReader::read_object(std::string_view expected, Body&& body) {
  if (skip_whitespace() != '{') fail_invalid_type(expected);
  open_nested();
  try {
    Members members(*this);
    body(members);
  } catch (ReadFailure& failure) {
    close_nested();
    position_after(failure, &JsonReader::finish_object);
    throw;
  }
  close_nested();
  finish_object();
}

}  // namespace quillmap::format
