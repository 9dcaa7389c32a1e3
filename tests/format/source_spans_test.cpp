// Where the reader says things stand: the span of the bytes at fault on every failure, and the
// spans of names, the start and transitions that a recording read keeps.
#include "format/source_spans.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "format/byte_source.hpp"
#include "format/machine_reader.hpp"
#include "format/reading.hpp"

namespace quillmap::format {
namespace {

using testing::PieceSource;

std::string_view text_of(std::string_view input, const SourceSpan& span) {
  return input.substr(span.begin, span.end - span.begin);
}

struct FailureCase {
  std::string_view input;
  std::string_view error;  // the error's text form, unchanged by the span
  std::string_view span;   // the input's bytes [begin, end); empty: at the end of input
  std::uint64_t line;
  std::uint64_t column;
};

// Prefixes that put a member of a transition where the reader meets it first.
#define TRANSITIONS_FIRST "{\"transitions\": [\n  "

const FailureCase kFailures[] = {
    // The text itself: the byte the error is reported at, or the end of input.
    {"", "EOF while parsing a value at line 1 column 0", "", 1, 0},
    {"{\"states\": [[\"a\"]", "EOF while parsing a list at line 1 column 17", "", 1, 17},
    {"{\"start\": \"ab", "EOF while parsing a string at line 1 column 13", "", 1, 13},
    {"{\"states\" [", "expected `:` at line 1 column 11", "[", 1, 11},
    {"[[[\"a\"] [\"b\"]]", "expected `,` or `]` at line 1 column 9", "[", 1, 9},
    {"{\"start\": \"a\" \"b\"", "expected `,` or `}` at line 1 column 15", "\"", 1, 15},
    {"{\"start\": nul}", "expected ident at line 1 column 14", "}", 1, 14},
    {"{\"start\":\n  +1}", "expected value at line 2 column 3", "+", 2, 3},
    {"{\"start\": \"a\\q\"}", "invalid escape at line 1 column 14", "q", 1, 14},
    {"{\"start\": 01}", "invalid number at line 1 column 12", "1", 1, 12},
    {"{\"start\": \"a\tb\"}",
     "control character (\\u0000-\\u001F) found while parsing a string at "
     "line 1 column 13",
     "\t", 1, 13},
    {"{\"states\": [], 7: 1}", "key must be a string at line 1 column 16", "7", 1, 16},
    {"[[], [], \"\", []] x", "trailing characters at line 1 column 18", "x", 1, 18},
    {"{\"start\": \"\\ud800\"}", "unexpected end of hex escape at line 1 column 18", "\"", 1, 18},
    // Spans wider than the byte reported at, or elsewhere.
    {"{\"start\": 1e400}", "number out of range at line 1 column 16", "1e400", 1, 11},
    {"{\"start\": \"a\\udc00\"}", "lone leading surrogate in hex escape at line 1 column 18",
     "\\udc00", 1, 13},
    {"{\"accept\": [\"a\",\n]}", "trailing comma at line 2 column 1", ",", 1, 16},
    {"{\"accept\": [],\n }", "trailing comma at line 2 column 2", ",", 1, 14},
    // The first byte that breaks UTF-8, after a well-formed two-byte character.
    {"{\"start\": \"x\xc3\xa9\xe9z\"}", "invalid unicode code point at line 1 column 17", "\xe9", 1,
     15},

    // Values of the wrong kind: the whole value.
    {"\"idle\"", "invalid type: string \"idle\", expected struct StateMachine at line 1 column 6",
     "\"idle\"", 1, 1},
    {"{\"start\": 5\n}", "invalid type: integer `5`, expected a string at line 2 column 0", "5", 1,
     11},
    {"{\"start\": [\"idle\",\n  [1]] }",
     "invalid type: sequence, expected a string at line 1 column 11", "[\"idle\",\n  [1]]", 1, 11},
    {"{\"states\": [[true]]}",
     "invalid type: boolean `true`, expected a string at line 1 column 17", "true", 1, 14},
    {TRANSITIONS_FIRST "7]}",
     "invalid type: integer `7`, expected internally tagged enum Transition at line 2 column 4",
     "7", 2, 3},
    {TRANSITIONS_FIRST
     "{\"type\": \"straight\", \"from\": {\"a\": 1}, \"to\": \"b\", \"label\": \"\"}]}",
     "invalid type: map, expected a string at line 2 column 65", "{\"a\": 1}", 2, 32},
    {TRANSITIONS_FIRST "[\"straight\", \"a\", null, \"\"]]}",
     "invalid type: null, expected a string at line 2 column 30", "null", 2, 21},

    // Names that no variant, sweep or position has: the string.
    {TRANSITIONS_FIRST "{\"type\": \"curve\"}]}",
     "unknown variant `curve`, expected one of `straight`, `arc`, `self-arc` at line 2 column 18",
     "\"curve\"", 2, 12},
    {TRANSITIONS_FIRST "{\"type\": \"arc\", \"from\": \"a\", \"to\": \"b\", \"label\": \"\",\n"
                       "   \"sweep\": \"below\"},\n  {}]}",
     "unknown variant `below`, expected `anti-clockwise` or `clockwise` at line 4 column 3",
     "\"below\"", 3, 13},
    {TRANSITIONS_FIRST "[\"self-arc\", \"a\", \"\", {\"middle\": null}]]}",
     "unknown variant `middle`, expected `top` or `bottom` at line 2 column 42",
     "{\"middle\": null}", 2, 25},

    // A member repeated: its second key. A member missing: the object that lacks it, from brace
    // to brace.
    {"{\"start\": \"a\",\n \"start\": \"b\", \"states\": [[1, {\"x\": [2]}]]} ",
     "duplicate field `start` at line 2 column 9", "\"start\"", 2, 2},
    {"{\"states\": [],\n \"accept\": []}", "missing field `start` at line 2 column 14",
     "{\"states\": [],\n \"accept\": []}", 1, 1},
    {TRANSITIONS_FIRST "{\"type\": \"straight\", \"from\": \"a\", \"from\": \"b\", \"to\": \"c\", "
                       "\"label\": \"\"}]}",
     "duplicate field `from` at line 2 column 73", "\"from\"", 2, 37},
    {TRANSITIONS_FIRST "{\"type\": \"arc\", \"type\": \"arc\", \"from\": \"a\"}]}",
     "duplicate field `type` at line 2 column 25", "\"type\"", 2, 19},
    {TRANSITIONS_FIRST "{\"from\": \"a\"}]}", "missing field `type` at line 2 column 15",
     "{\"from\": \"a\"}", 2, 3},
    {TRANSITIONS_FIRST "{\"type\": \"self-arc\", \"state\": \"a\", \"label\": \"\"}]}",
     "missing field `position` at line 2 column 50",
     "{\"type\": \"self-arc\", \"state\": \"a\", \"label\": \"\"}", 2, 3},
    // Too few or too many elements: the array.
    {TRANSITIONS_FIRST "[]]}", "missing field `type` at line 2 column 4", "[]", 2, 3},
    {TRANSITIONS_FIRST "[\"straight\", \"a\"]]}",
     "invalid length 1, expected struct variant Transition::Straight with 3 elements at line 2 "
     "column 20",
     "[\"straight\", \"a\"]", 2, 3},
    {TRANSITIONS_FIRST "[\"straight\", \"a\", \"b\", \"\", 5]]}",
     "invalid length 4, expected 3 elements in sequence at line 2 column 32",
     "[\"straight\", \"a\", \"b\", \"\", 5]", 2, 3},
    {"[[], [],\n \"a\"]",
     "invalid length 3, expected struct StateMachine with 4 elements at line "
     "2 column 5",
     "[[], [],\n \"a\"]", 1, 1},
};

#undef TRANSITIONS_FIRST

TEST(FailureSpans, EachFailureSpansTheBytesAtFault) {
  for (const FailureCase& c : kFailures) {
    for (const bool recording : {false, true}) {
      MemorySource source(c.input);
      SourceSpans spans;
      const SpecificationResult result =
          recording ? read_specification(source, spans) : read_specification(source);
      const auto* error = std::get_if<SpecificationError>(&result);
      ASSERT_NE(error, nullptr) << c.input;
      EXPECT_EQ(error->text(), c.error) << c.input;
      ASSERT_TRUE(error->span.has_value()) << c.input;
      const SourceSpan& span = *error->span;
      ASSERT_LE(span.begin, span.end) << c.input;
      ASSERT_LE(span.end, c.input.size()) << c.input;
      EXPECT_EQ(text_of(c.input, span), c.span) << c.input;
      if (c.span.empty()) {
        EXPECT_EQ(span.begin, c.input.size()) << c.input;
      }
      EXPECT_EQ(span.line, c.line) << c.input;
      EXPECT_EQ(span.column, c.column) << c.input;
    }
  }
}

// A trailing comma is found by looking back from the closing bracket within the buffer, so a
// buffer that has moved past the comma's line leaves it without a span; in memory, as above, it
// always has one.
TEST(FailureSpans, AreTheSameWhereverTheBufferEnds) {
  std::size_t trailing_commas_found = 0;
  for (const FailureCase& c : kFailures) {
    for (std::size_t piece = 1; piece <= 24; ++piece) {
      PieceSource source(c.input, piece);
      const SpecificationResult result = read_specification(source);
      const auto* error = std::get_if<SpecificationError>(&result);
      ASSERT_NE(error, nullptr) << c.input;
      if (error->message == "trailing comma") {
        if (!error->span) continue;
        ++trailing_commas_found;
      }
      ASSERT_TRUE(error->span.has_value()) << c.input;
      EXPECT_EQ(text_of(c.input, *error->span), c.span) << c.input << " in pieces of " << piece;
      EXPECT_EQ(error->span->line, c.line) << c.input << " in pieces of " << piece;
      EXPECT_EQ(error->span->column, c.column) << c.input << " in pieces of " << piece;
    }
  }
  EXPECT_GT(trailing_commas_found, 0u);
}

// Both document forms, null and empty names, plain one-line transitions (read by the scan) and
// transitions spread over lines or written as arrays (read by the general path).
constexpr std::string_view kMachine =
    "{\n"
    "  \"states\": [[\"idle\", null, \"b\\u00e9\"], [\"\", \"done\"]],\n"
    "  \"accept\": [\"done\"],\n"
    "  \"start\":  \"idle\",\n"
    "  \"transitions\": [\n"
    "    {\"type\": \"straight\", \"from\": \"idle\", \"to\": \"done\", \"label\": \"go\"},\n"
    "    {\"type\": \"arc\",\n"
    "     \"to\": \"idle\", \"from\": \"done\", \"label\": \"back\", \"sweep\": \"clockwise\"},\n"
    "    [\"self-arc\", \"\", \"tick\", \"top\"],\n"
    "    {\"type\": \"self-arc\", \"state\": \"done\", \"label\": \"x\", \"position\": "
    "\"bottom\"}\n"
    "  ]\n"
    "}\n";

constexpr std::string_view kArrayMachine =
    "[[[null, \"a\"]], [], \"a\",\n [[\"straight\", \"a\", \"a\", \"\"]]]";

struct Expected {
  std::string_view text;
  std::uint64_t line;
  std::uint64_t column;
};

void expect_span(std::string_view input, const std::optional<SourceSpan>& span,
                 const std::optional<Expected>& expected, std::string_view what) {
  if (!expected) {
    EXPECT_FALSE(span.has_value()) << what;
    return;
  }
  ASSERT_TRUE(span.has_value()) << what;
  EXPECT_EQ(text_of(input, *span), expected->text) << what;
  EXPECT_EQ(span->line, expected->line) << what;
  EXPECT_EQ(span->column, expected->column) << what;
}

struct SuccessCase {
  std::string_view input;
  std::vector<std::vector<std::optional<Expected>>> cells;
  Expected start;
  std::vector<Expected> transitions;
  std::vector<std::array<std::optional<Expected>, 2>> ends;
};

std::vector<SuccessCase> success_cases() {
  return {
      {kMachine,
       {{Expected{"\"idle\"", 2, 15}, std::nullopt, Expected{"\"b\\u00e9\"", 2, 29}},
        {Expected{"\"\"", 2, 42}, Expected{"\"done\"", 2, 46}}},
       {"\"idle\"", 4, 13},
       {{"{\"type\": \"straight\", \"from\": \"idle\", \"to\": \"done\", \"label\": \"go\"}", 6, 5},
        {"{\"type\": \"arc\",\n"
         "     \"to\": \"idle\", \"from\": \"done\", \"label\": \"back\", \"sweep\": "
         "\"clockwise\"}",
         7, 5},
        {"[\"self-arc\", \"\", \"tick\", \"top\"]", 9, 5},
        {"{\"type\": \"self-arc\", \"state\": \"done\", \"label\": \"x\", \"position\": "
         "\"bottom\"}",
         10, 5}},
       {{Expected{"\"idle\"", 6, 34}, Expected{"\"done\"", 6, 48}},
        {Expected{"\"done\"", 8, 28}, Expected{"\"idle\"", 8, 12}},
        {Expected{"\"\"", 9, 18}, std::nullopt},
        {Expected{"\"done\"", 10, 35}, std::nullopt}}},
      {kArrayMachine,
       {{std::nullopt, Expected{"\"a\"", 1, 10}}},
       {"\"a\"", 1, 21},
       {{"[\"straight\", \"a\", \"a\", \"\"]", 2, 3}},
       {{Expected{"\"a\"", 2, 16}, Expected{"\"a\"", 2, 21}}}},
  };
}

void expect_spans(std::string_view input, const SourceSpans& spans, const SuccessCase& c,
                  std::string_view what) {
  ASSERT_EQ(spans.cells.size(), c.cells.size()) << what;
  for (std::size_t row = 0; row < c.cells.size(); ++row) {
    ASSERT_EQ(spans.cells[row].size(), c.cells[row].size()) << what;
    for (std::size_t i = 0; i < c.cells[row].size(); ++i)
      expect_span(input, spans.cells[row][i], c.cells[row][i], what);
  }
  expect_span(input, spans.start, c.start, what);
  ASSERT_EQ(spans.transitions.size(), c.transitions.size()) << what;
  ASSERT_EQ(spans.ends.size(), c.ends.size()) << what;
  for (std::size_t i = 0; i < c.transitions.size(); ++i) {
    expect_span(input, spans.transitions[i], c.transitions[i], what);
    expect_span(input, spans.ends[i][0], c.ends[i][0], what);
    expect_span(input, spans.ends[i][1], c.ends[i][1], what);
  }
}

TEST(RecordedSpans, NamesTheStartAndTransitionsWhereTheyStand) {
  for (const SuccessCase& c : success_cases()) {
    MemorySource source(c.input);
    SourceSpans spans;
    const SpecificationResult result = read_specification(source, spans);
    ASSERT_TRUE(std::holds_alternative<StateMachine>(result)) << c.input;
    expect_spans(c.input, spans, c, c.input);

    // Wherever a buffer ends, the scan of plain transitions gives way to the general path; the
    // spans stay where they are.
    for (std::size_t piece = 1; piece <= 100; ++piece) {
      PieceSource pieces(c.input, piece);
      SourceSpans piece_spans;
      ASSERT_TRUE(std::holds_alternative<StateMachine>(read_specification(pieces, piece_spans)));
      expect_spans(c.input, piece_spans, c, "in pieces of " + std::to_string(piece));
    }
  }
}

// What the drawing leaves out: every string of accept, repeats included, and every member the
// reader skips, with its key's string and its transition (none for the document's own).
constexpr std::string_view kSkipping =
    "{\"n\\u00e9\": [1, {\"x\": 2}], \"states\": [[\"a\"]],\n"
    " \"accept\": [\"a\", \"b\\u00e9\", \"a\"], \"start\": \"a\",\n"
    " \"transitions\": [\n"
    "  {\"type\": \"straight\", \"from\": \"a\", \"to\": \"a\", \"label\": \"\"},\n"
    "  [\"self-arc\", \"a\", \"\", \"top\"],\n"
    "  {\"sweep\": 1, \"type\": \"straight\", \"from\": \"a\", \"to\": \"a\", \"label\": \"\",\n"
    "   \"state\": \"a\"}],\n"
    " \"tests\": {}}";

struct Skipped {
  std::string_view key;
  Expected at;
  std::optional<std::size_t> transition;
};

void expect_skipped(const SourceSpans& spans, std::string_view what) {
  const std::pair<std::string_view, Expected> accepted[] = {
      {"a", {"\"a\"", 2, 13}}, {"b\xc3\xa9", {"\"b\\u00e9\"", 2, 18}}, {"a", {"\"a\"", 2, 29}}};
  ASSERT_EQ(spans.accept.size(), std::size(accepted)) << what;
  for (std::size_t i = 0; i < std::size(accepted); ++i) {
    EXPECT_EQ(spans.accept[i].name, accepted[i].first) << what;
    expect_span(kSkipping, spans.accept[i].span, accepted[i].second, what);
  }
  const Skipped skipped[] = {{"n\xc3\xa9", {"\"n\\u00e9\"", 1, 2}, std::nullopt},
                             {"sweep", {"\"sweep\"", 6, 4}, 2},
                             {"state", {"\"state\"", 7, 4}, 2},
                             {"tests", {"\"tests\"", 8, 2}, std::nullopt}};
  ASSERT_EQ(spans.skipped.size(), std::size(skipped)) << what;
  for (std::size_t i = 0; i < std::size(skipped); ++i) {
    EXPECT_EQ(spans.skipped[i].key, skipped[i].key) << what;
    expect_span(kSkipping, spans.skipped[i].span, skipped[i].at, what);
    EXPECT_EQ(spans.skipped[i].transition, skipped[i].transition) << what;
  }
}

TEST(RecordedSpans, KeepTheAcceptedNamesAndTheSkippedMembers) {
  for (const bool record_ends : {true, false}) {
    for (std::size_t piece = 1; piece <= kSkipping.size(); ++piece) {
      PieceSource source(kSkipping, piece);
      SourceSpans spans;
      spans.record_ends = record_ends;
      ASSERT_TRUE(std::holds_alternative<StateMachine>(read_specification(source, spans)));
      expect_skipped(spans, "in pieces of " + std::to_string(piece));
    }
  }
}

}  // namespace
}  // namespace quillmap::format
