/*
 * Reads the "tests" value out of a larger JSON text into a list of words, each marked accepted or
 * rejected, and a list of problems. read_tests cuts the value out and runs a TestsReader over that
 * slice alone, so positions start at zero there and are shifted back before they are stored. A
 * part of the wrong shape is noted and skipped and reading goes on, while a ReadFailure ends it,
 * keeping what was gathered so far.
 */
#include "format/machine_tests.hpp"

#include <utility>

#include "format/byte_source.hpp"
#include "format/json_reader.hpp"
#include "text/control_escapes.hpp"

namespace quillmap::format {

namespace {

class TestsReader {
 public:
  TestsReader(std::string_view value, std::uint64_t base, WrittenTests& out)
      : source_(value), reader_(source_), base_(base), out_(out) {}

  void read() {
    const SourceSpan open = reader_.value_start();
    if (reader_.peek_value() != '{') {
      return problem(R"("tests" should be an object: {"accepted": [...], "rejected": [...]})",
                     skipped(open));
    }
    reader_.read_object("", [&](JsonReader::Members& members) {
      std::string key;
      SourceSpan key_span;
      while (members.next_key(key, key_span)) {
        members.colon();
        // A list written twice is read twice, its words appended in text order.
        if (key == "accepted" || key == "rejected") {
          read_words(key == "accepted", key);
        } else {
          std::string message = "unknown member `";
          text::append_escaping_controls(message, key);
          message += R"(` of "tests", expected `accepted` or `rejected`)";
          problem(std::move(message), key_span);
          reader_.skip_value();
        }
      }
    });
  }

 private:
  void read_words(bool accepted, const std::string& list) {
    const SourceSpan open = reader_.value_start();
    if (reader_.peek_value() != '[') {
      return problem('"' + list + R"(" of "tests" should be a list of words)", skipped(open));
    }
    reader_.read_array("", [&](JsonReader::Elements& elements) {
      while (elements.next()) {
        const SourceSpan start = reader_.value_start();
        if (reader_.peek_value() != '"') {
          problem(R"(a word of "tests" should be a string)", skipped(start));
          continue;
        }
        WrittenTest& test = out_.words.emplace_back();
        test.accepted = accepted;
        reader_.read_string(test.word, "a string");
        test.span = placed(reader_.through_here(start));
      }
    });
  }

  // Consumes the value, so the caller can go on with the next member or element; `start` must be
  // taken before this call.
  SourceSpan skipped(const SourceSpan& start) {
    reader_.skip_value();
    return reader_.through_here(start);
  }

  // With base_ 40, a word at 12 to 17 in the slice becomes 52 to 57. Line and column stay relative
  // to the slice.
  SourceSpan placed(SourceSpan span) const {
    span.begin += base_;
    span.end += base_;
    return span;
  }

  void problem(std::string message, const SourceSpan& span) {
    out_.problems.push_back(TestsProblem{std::move(message), placed(span)});
  }

  // Declared before reader_, which is constructed from it: members are initialized in declaration
  // order.
  MemorySource source_;
  JsonReader reader_;
  std::uint64_t base_;
  WrittenTests& out_;
};

}  // namespace

WrittenTests read_tests(std::string_view json, const SourceSpan& value) {
  WrittenTests tests;
  // Throws std::out_of_range, outside the try below, if value.begin lies past the end of `json`.
  const std::string_view text = json.substr(static_cast<std::size_t>(value.begin),
                                            static_cast<std::size_t>(value.end - value.begin));
  try {
    TestsReader(text, value.begin, tests).read();
  } catch (ReadFailure& failure) {
    // Read leniently by the drawing, the value may still be no strict JSON (a string of invalid
    // UTF-8): the tests then stop at the fault.
    SourceSpan at = failure.error.span.value_or(SourceSpan{0, text.size(), 0, 0});
    // A failure without a span covers the whole value: for one at 40 to 90, 0 to 50 becomes 40 to
    // 90.
    at.begin += value.begin;
    at.end += value.begin;
    failure.error.line = 0;
    tests.problems.push_back(
        TestsProblem{R"("tests" could not be read: )" + failure.error.text(), at});
  }
  return tests;
}

}  // namespace quillmap::format
