#include "format/machine_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/reading.hpp"

namespace quillmap::format {
namespace {

using testing::Arc;
using testing::outcome;
using testing::PieceSource;
using testing::read_machine;
using testing::Row;
using testing::SelfArc;
using testing::spell;
using testing::Spelled;
using testing::Straight;

constexpr std::string_view kExample =
    "{\n"
    "  \"states\": [[\"idle\", null, \"busy\"], [null, \"done\"]],\n"
    "  \"accept\": [\"done\"],\n"
    "  \"start\": \"idle\",\n"
    "  \"transitions\": [\n"
    "    {\"type\": \"straight\", \"from\": \"idle\", \"to\": \"busy\", \"label\": \"go\"},\n"
    "    {\"type\": \"arc\", \"from\": \"busy\", \"to\": \"idle\", \"label\": \"stop\", \"sweep\": "
    "\"clockwise\"},\n"
    "    {\"type\": \"self-arc\", \"state\": \"busy\", \"label\": \"tick\", \"position\": "
    "\"top\"},\n"
    "    {\"from\": \"busy\", \"to\": \"done\", \"label\": \"finish\", \"type\": \"straight\"}\n"
    "  ]\n"
    "}\n";

TEST(WorkedExample, ReadsEveryMember) {
  const Spelled machine = read_machine(kExample);
  ASSERT_EQ(machine.start, "idle");
  const std::vector<Row> states = {{"idle", std::nullopt, "busy"}, {std::nullopt, "done"}};
  EXPECT_EQ(machine.states, states);
  EXPECT_EQ(machine.accept, (std::unordered_set<std::string>{"done"}));
  ASSERT_EQ(machine.transitions.size(), 4u);

  const auto& go = std::get<Straight>(machine.transitions[0]);
  EXPECT_EQ(go.from, "idle");
  EXPECT_EQ(go.to, "busy");
  EXPECT_EQ(go.label, "go");
  const auto& stop = std::get<Arc>(machine.transitions[1]);
  EXPECT_EQ(stop.from, "busy");
  EXPECT_EQ(stop.to, "idle");
  EXPECT_EQ(stop.label, "stop");
  EXPECT_EQ(stop.sweep, Sweep::Clockwise);
  const auto& tick = std::get<SelfArc>(machine.transitions[2]);
  EXPECT_EQ(tick.state, "busy");
  EXPECT_EQ(tick.label, "tick");
  EXPECT_EQ(tick.position, Position::Top);
  const auto& finish = std::get<Straight>(machine.transitions[3]);
  EXPECT_EQ(finish.from, "busy");
  EXPECT_EQ(finish.to, "done");
  EXPECT_EQ(finish.label, "finish");
}

TEST(WorkedExample, ReadsTheSameWhereverTheBufferEnds) {
  std::string without_sweep(kExample);
  without_sweep.erase(without_sweep.find(", \"sweep\": \"clockwise\""), 22);
  for (std::size_t piece = 1; piece <= 90; ++piece) {
    PieceSource source(kExample, piece);
    const SpecificationResult result = read_specification(source);
    ASSERT_TRUE(std::holds_alternative<StateMachine>(result)) << piece;
    const auto transitions = spell(std::get<StateMachine>(result)).transitions;
    ASSERT_EQ(transitions.size(), 4u) << piece;
    EXPECT_EQ(std::get<Arc>(transitions[1]).label, "stop") << piece;
    EXPECT_EQ(std::get<Arc>(transitions[1]).sweep, Sweep::Clockwise) << piece;
    EXPECT_EQ(std::get<SelfArc>(transitions[2]).position, Position::Top) << piece;
    EXPECT_EQ(std::get<Straight>(transitions[3]).to, "done") << piece;

    PieceSource failing(without_sweep, piece);
    const SpecificationResult failed = read_specification(failing);
    ASSERT_TRUE(std::holds_alternative<SpecificationError>(failed)) << piece;
    EXPECT_EQ(std::get<SpecificationError>(failed).text(),
              "missing field `sweep` at line 8 column 5")
        << piece;
  }
}

// One change to the example: on line `line` (1-based) the first `from` becomes `to`;
// line 0 stands for the whole document.
struct ExampleChange {
  int line;
  std::string_view from;
  std::string_view to;
  std::string_view expected;
};

std::string changed_example(const ExampleChange& change) {
  if (change.line == 0) return std::string(change.to);
  std::string document;
  std::string_view rest = kExample;
  for (int line = 1; !rest.empty() || line == change.line; ++line) {
    const std::size_t end = rest.find('\n');
    std::string text(rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1));
    rest.remove_prefix(text.size());
    if (line == change.line) {
      const std::size_t at = text.find(change.from);
      text.replace(at == std::string::npos ? text.size() : at, change.from.size(), change.to);
    }
    document += text;
  }
  return document;
}

TEST(WorkedExample, EachChangeFailsWhereItShould) {
  const ExampleChange changes[] = {
      {7, "\"clockwise\"", "\"left\"",
       "unknown variant `left`, expected `anti-clockwise` or `clockwise` at line 8 column 5"},
      {7, ", \"sweep\": \"clockwise\"", "", "missing field `sweep` at line 8 column 5"},
      {6, "\"straight\"", "\"curve\"",
       "unknown variant `curve`, expected one of `straight`, `arc`, `self-arc` at line 6 column "
       "20"},
      {4, "\"idle\"", "7", "invalid type: integer `7`, expected a string at line 4 column 13"},
      {2, "[[\"idle\", null, \"busy\"], [null, \"done\"]]", "\"idle\"",
       "invalid type: string \"idle\", expected a sequence at line 2 column 18"},
      {4, "  \"start\": \"idle\",\n", "", "missing field `start` at line 10 column 1"},
      {9, "}\n", "},\n", "trailing comma at line 10 column 3"},
      {3, ",\n", "\n", "expected `,` or `}` at line 4 column 3"},
      {12, "", "}\n", "trailing characters at line 12 column 1"},
      {0, "", "", "EOF while parsing a value at line 1 column 0"},
  };
  for (const ExampleChange& change : changes) {
    EXPECT_EQ(outcome(changed_example(change)), change.expected) << "line " << change.line;
  }
}

TEST(WorkedExample, NoPrefixOfItReadsAndEachFailsWithAPosition) {
  for (std::size_t size = 0; size + 1 < kExample.size(); ++size) {
    MemorySource source(kExample.substr(0, size));
    const SpecificationResult result = read_specification(source);
    const auto* error = std::get_if<SpecificationError>(&result);
    ASSERT_NE(error, nullptr) << size;
    EXPECT_GT(error->line, 0u) << size;
  }
}

struct Case {
  std::string_view document;
  std::string_view expected;
};

void expect_outcomes(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(outcome(c.document), c.expected) << c.document;
}

TEST(Document, TopLevelForm) {
  expect_outcomes({
      {"\"idle\"",
       "invalid type: string \"idle\", expected struct StateMachine at line 1 column 6"},
      {"null", "invalid type: null, expected struct StateMachine at line 1 column 4"},
      {"  12 ", "invalid type: integer `12`, expected struct StateMachine at line 1 column 5"},
      {"12", "invalid type: integer `12`, expected struct StateMachine at line 1 column 2"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {" \t\r\n ", "EOF while parsing a value at line 2 column 1"},
      {"{\"states\":[],\"accept\":[],\"start\":\"a\",\"transitions\":[]} \n\t\r", "ok"},
      {"{\"states\":[],\"accept\":[],\"start\":\"a\",\"transitions\":[]} {}",
       "trailing characters at line 1 column 56"},
      {"{\"states\":[],\"accept\":[],\"start\":\"a\",\"transitions\":[]},",
       "trailing characters at line 1 column 55"},
      {std::string_view("{\"states\":[],\"accept\":[],\"start\":\"a\",\"transitions\":[]}\0", 56),
       "trailing characters at line 1 column 55"},
  });
}

TEST(Document, DuplicateAndMissingMembers) {
  expect_outcomes({
      // The repeated key fails before its colon, which is the byte the position names.
      {"{\"start\":\"a\",\"start\":\"b\"}", "duplicate field `start` at line 1 column 21"},
      {"{\"start\":\"a\",\"start\"  :5}", "duplicate field `start` at line 1 column 23"},
      {"{\"start\":\"a\",\"start\"}", "duplicate field `start` at line 1 column 21"},
      {"{\"start\":\"a\",\"start\"", "duplicate field `start` at line 1 column 20"},
      {"{\"states\":[],\"states\":7}", "duplicate field `states` at line 1 column 22"},
      // The first absent member in the fixed order, at the closing brace.
      {"{}", "missing field `states` at line 1 column 2"},
      {"{\"transitions\":[],\"start\":\"a\",\"accept\":[]\n }",
       "missing field `states` at line 2 column 2"},
      {"{\"states\":[],\"transitions\":[]}", "missing field `accept` at line 1 column 30"},
      {"{\"states\":[],\"accept\":[],\"transitions\":[]}",
       "missing field `start` at line 1 column 42"},
      {"{\"states\":[],\"accept\":[],\"start\":\"a\"}",
       "missing field `transitions` at line 1 column 37"},
      // A key is matched after its escapes are decoded, and exactly.
      {"{\"states\":[],\"accept\":[],\"st\\u0061rt\":\"a\",\"transitions\":[]}", "ok"},
      {"{\"states\":[],\"accept\":[],\"Start\":\"a\",\"transitions\":[]}",
       "missing field `start` at line 1 column 54"},
  });
}

TEST(Document, UnknownMembersAreSkippedAndMayRepeat) {
  const Spelled machine = read_machine(
      "{\"x\": {\"deep\": [1, {\"y\": null}]}, \"states\": [[\"a\"]], \"x\": 1e999,"
      " \"accept\": [], \"start\": \"a\", \"transitions\": [], \"x\": \"\\udc00\"}");
  EXPECT_EQ(machine.start, "a");
  ASSERT_EQ(machine.states.size(), 1u);
}

TEST(Document, MemberKinds) {
  const std::string head = "{\"states\":[],\"accept\":[],\"transitions\":[],";
  expect_outcomes({
      {head + "\"start\":5\n}", "invalid type: integer `5`, expected a string at line 2 column 0"},
      {head + "\"start\":1.0}",
       "invalid type: floating point `1`, expected a string at line 1 column 54"},
      {head + "\"start\":-0}",
       "invalid type: floating point `-0`, expected a string at line 1 column 53"},
      {head + "\"start\":-3}", "invalid type: integer `-3`, expected a string at line 1 column 53"},
      {head + "\"start\":true}",
       "invalid type: boolean `true`, expected a string at line 1 column 54"},
      {head + "\"start\":null}", "invalid type: null, expected a string at line 1 column 54"},
      {head + "\"start\":[\"idle\"]}",
       "invalid type: sequence, expected a string at line 1 column 51"},
      {head + "\"start\":{}}", "invalid type: map, expected a string at line 1 column 51"},
      // The array is only looked at, so what follows its bracket is never read.
      {head + "\"start\":[1,", "invalid type: sequence, expected a string at line 1 column 51"},
      {head + "\"start\":01}", "invalid number at line 1 column 52"},
      {head + "\"start\":1e400}", "number out of range at line 1 column 56"},
      {"{\"states\":{}}", "invalid type: map, expected a sequence at line 1 column 11"},
      {"{\"states\":[\"a\"]}",
       "invalid type: string \"a\", expected a sequence at line 1 column 14"},
      {"{\"states\":[[\"a\", true]]}",
       "invalid type: boolean `true`, expected a string at line 1 column 21"},
      {"{\"states\":[[nul]]}", "expected ident at line 1 column 16"},
      {"{\"accept\":\"done\"}",
       "invalid type: string \"done\", expected a sequence at line 1 column 16"},
      {"{\"accept\":[null]}", "invalid type: null, expected a string at line 1 column 15"},
      {"{\"transitions\":7}", "invalid type: integer `7`, expected a sequence at line 1 column 17"},
  });
}

TEST(Document, CellsAcceptAndEmptyNames) {
  const Spelled machine = read_machine(
      "{\"states\":[[], [\"\", null], [\"a\"]], \"accept\":[\"done\", \"done\", \"x\"],"
      " \"start\":\"\", \"transitions\":[]}");
  const std::vector<Row> states = {{}, {std::string(), std::nullopt}, {"a"}};
  EXPECT_EQ(machine.states, states);
  EXPECT_EQ(machine.accept, (std::unordered_set<std::string>{"done", "x"}));
  EXPECT_EQ(machine.start, "");
}

TEST(Document, ArrayForm) {
  const Spelled machine = read_machine("[[[\"idle\"]], [], \"idle\", []]");
  EXPECT_EQ(machine.states, (std::vector<Row>{{"idle"}}));
  EXPECT_TRUE(machine.accept.empty());
  EXPECT_EQ(machine.start, "idle");
  EXPECT_TRUE(machine.transitions.empty());

  expect_outcomes({
      {"[]", "invalid length 0, expected struct StateMachine with 4 elements at line 1 column 2"},
      {"[[], [], \"a\"\n]",
       "invalid length 3, expected struct StateMachine with 4 elements at line 2 column 1"},
      {"[[], [], \"a\", [], 5]", "trailing characters at line 1 column 19"},
      {"[[], [], \"a\", [],\n]", "trailing comma at line 2 column 1"},
      {"[[], [], \"a\", []", "EOF while parsing a list at line 1 column 16"},
      {"[[], [], \"a\", [],", "trailing characters at line 1 column 17"},
      {"[[], [], \"a\", [] }", "trailing characters at line 1 column 18"},
      {"[[], [], 5, []]", "invalid type: integer `5`, expected a string at line 1 column 11"},
      {"[[], [], \"a\", [[\"arc\", \"a\", \"b\", \"x\", \"clockwise\"]]]", "ok"},
  });
}

TEST(Document, FormsMixFreely) {
  const Spelled machine = read_machine(
      "[[[\"a\", \"b\"]], [\"b\"], \"a\", [{\"type\": \"self-arc\", \"state\": \"a\", \"label\": "
      "\"\", \"position\": \"bottom\"}, [\"arc\", \"busy\", \"idle\", \"stop\", \"clockwise\"]]]");
  ASSERT_EQ(machine.transitions.size(), 2u);
  const auto& loop = std::get<SelfArc>(machine.transitions[0]);
  EXPECT_EQ(loop.state, "a");
  EXPECT_EQ(loop.label, "");
  EXPECT_EQ(loop.position, Position::Bottom);
  const auto& arc = std::get<Arc>(machine.transitions[1]);
  EXPECT_EQ(arc.from, "busy");
  EXPECT_EQ(arc.to, "idle");
  EXPECT_EQ(arc.label, "stop");
  EXPECT_EQ(arc.sweep, Sweep::Clockwise);
}

// A grid's names are resolved a few cells after they are read: empty cells, names met again
// in the same row or an earlier one, and names too long to wait keep their places and their
// order of first appearance, here in rows longer than the cells that wait.
TEST(Document, GridNamesKeepTheirOrderAndPlaces) {
  const std::string long_name(40, 'l');
  std::vector<std::vector<std::optional<std::string>>> grid(3);
  for (std::size_t row = 0; row < grid.size(); ++row) {
    for (std::size_t column = 0; column < 45; ++column) {
      std::optional<std::string> cell = "r" + std::to_string(row) + "c" + std::to_string(column);
      if (column % 7 == 3) cell.reset();
      if (column % 5 == 0) cell = "again" + std::to_string(column % 3);
      if (column == 20 + row) cell = long_name;
      grid[row].push_back(cell);
    }
  }
  std::string document = "{\"states\":[";
  for (std::size_t row = 0; row < grid.size(); ++row) {
    document += row == 0 ? "[" : ",[";
    for (std::size_t column = 0; column < grid[row].size(); ++column) {
      if (column != 0) document += ',';
      document += grid[row][column] ? "\"" + *grid[row][column] + "\"" : "null";
    }
    document += ']';
  }
  document += "],\"accept\":[],\"start\":\"again1\",\"transitions\":[]}";

  const StateMachine machine = testing::read_state_machine(document);
  std::vector<std::string> first_seen;
  std::map<std::string, Place> last_place;
  for (std::size_t row = 0; row < grid.size(); ++row) {
    for (std::size_t column = 0; column < grid[row].size(); ++column) {
      const std::optional<std::string>& cell = grid[row][column];
      const NameIndex index = machine.row(row)[column];
      if (!cell) {
        EXPECT_EQ(index, kNoName) << row << ", " << column;
        continue;
      }
      if (std::find(first_seen.begin(), first_seen.end(), *cell) == first_seen.end()) {
        first_seen.push_back(*cell);
      }
      ASSERT_NE(index, kNoName) << row << ", " << column;
      EXPECT_EQ(machine.name(index), *cell) << row << ", " << column;
      last_place[*cell] =
          Place{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column)};
    }
  }
  ASSERT_EQ(machine.names.size(), first_seen.size());
  for (std::size_t i = 0; i < first_seen.size(); ++i) {
    EXPECT_EQ(machine.name(static_cast<NameIndex>(i)), first_seen[i]);
    const Place place = machine.places[i];
    EXPECT_EQ(place.row, last_place[first_seen[i]].row) << first_seen[i];
    EXPECT_EQ(place.column, last_place[first_seen[i]].column) << first_seen[i];
  }
  EXPECT_EQ(machine.name(machine.start), "again1");
}

// Room for the transitions is guessed from the input's size; written as arrays they are
// denser than the guess, and every one is still read, in order.
TEST(Document, TransitionsDenserThanTheSizeGuessAreAllRead) {
  std::string document = "[[], [], \"a\", [";
  constexpr int kCount = 5000;
  for (int i = 0; i < kCount; ++i) {
    document += (i ? ",[\"straight\",\"a\",\"b\",\"" : "[\"straight\",\"a\",\"b\",\"") +
                std::to_string(i) + "\"]";
  }
  document += "]]";
  const Spelled machine = read_machine(document);
  ASSERT_EQ(machine.transitions.size(), std::size_t{kCount});
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(std::get<Straight>(machine.transitions[i]).label, std::to_string(i));
  }
}

// The transition stands on line 2, alone; the closing bracket of the transitions array
// opens line 3, which is where conversion failures are placed.
std::string with_transition(std::string_view transition) {
  return "{\"states\":[],\"accept\":[],\"start\":\"a\",\"transitions\":[\n" +
         std::string(transition) + "\n]}";
}

TEST(Transition, ReadFailuresArePlacedInTheTransition) {
  const std::vector<Case> cases = {
      {"7",
       "invalid type: integer `7`, expected internally tagged enum Transition at line 3 column 0"},
      {"\"straight\"",
       "invalid type: string \"straight\", expected internally tagged enum Transition at line 2 "
       "column 10"},
      {"{\"type\": 1}",
       "invalid type: integer `1`, expected variant identifier at line 2 column 11"},
      {"{\"type\": null}", "invalid type: null, expected variant identifier at line 2 column 13"},
      {"{\"type\": \"Arc\"}",
       "unknown variant `Arc`, expected one of `straight`, `arc`, `self-arc` at line 2 column 14"},
      {"[\"curve\"]",
       "unknown variant `curve`, expected one of `straight`, `arc`, `self-arc` at line 2 column 8"},
      {"[[\"arc\"]]", "invalid type: sequence, expected variant identifier at line 2 column 2"},
      {"{\"type\": \"arc\", \"type\": \"arc\"}", "duplicate field `type` at line 2 column 23"},
      {"{\"Type\": \"arc\"}", "missing field `type` at line 2 column 15"},
      {"{}", "missing field `type` at line 2 column 2"},
      {"[ ]", "missing field `type` at line 2 column 3"},
      // Held values are read in full, range test and string tests included.
      {"{\"type\": \"straight\", \"x\": 1e400}", "number out of range at line 2 column 32"},
      {"{\"x\": \"\\udc00\", \"type\": \"straight\"}",
       "lone leading surrogate in hex escape at line 2 column 13"},
      {"{\"x\": [1,], \"type\": \"straight\"}", "trailing comma at line 2 column 10"},
      // A conversion failure waits for the end of the transition, so a later read failure wins.
      {"{\"type\": \"straight\", \"from\": 5, \"to\": [1,]}", "trailing comma at line 2 column 42"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(outcome(with_transition(c.document)), c.expected) << c.document;
}

TEST(Transition, ConversionFailuresArePlacedByTheTransitionsArray) {
  const std::vector<Case> cases = {
      {"{\"type\": \"straight\", \"from\": \"a\", \"to\": \"b\"}",
       "missing field `label` at line 3 column 1"},
      {"{\"from\": \"a\", \"type\": \"straight\", \"to\": \"b\", \"from\": \"c\", \"label\": "
       "\"x\"}",
       "duplicate field `from` at line 3 column 1"},
      {"{\"type\": \"straight\", \"from\": 5, \"to\": \"b\", \"label\": \"x\"}",
       "invalid type: integer `5`, expected a string at line 3 column 1"},
      // With "type" first members are converted as they come; the first failure in member order
      // is still the one reported, and a duplicate after it changes nothing.
      {"{\"type\": \"straight\", \"from\": \"a\", \"from\": \"c\", \"to\": \"b\", \"label\": "
       "\"x\"}",
       "duplicate field `from` at line 3 column 1"},
      {"{\"type\": \"straight\", \"to\": null, \"from\": 5, \"label\": \"x\"}",
       "invalid type: null, expected a string at line 3 column 1"},
      {"{\"type\": \"arc\", \"sweep\": \"left\", \"sweep\": 1, \"from\": \"a\", \"to\": \"b\", "
       "\"label\": \"x\"}",
       "unknown variant `left`, expected `anti-clockwise` or `clockwise` at line 3 column 1"},
      {"{\"type\": \"arc\", \"from\": \"a\", \"sweep\": {\"clockwise\": 1}, \"to\": 2}",
       "invalid type: integer `1`, expected unit at line 3 column 1"},
      {"{\"type\": \"straight\", \"from\": \"a\", \"to\": \"b\", \"label\": null}",
       "invalid type: null, expected a string at line 3 column 1"},
      {"{\"type\": \"self-arc\", \"state\": \"a\", \"label\": \"x\"}",
       "missing field `position` at line 3 column 1"},
      {"{\"type\": \"arc\", \"to\": \"b\", \"label\": \"x\", \"sweep\": \"clockwise\"}",
       "missing field `from` at line 3 column 1"},
      {"[\"straight\", \"idle\", \"busy\", \"go\", \"extra\"]",
       "invalid length 4, expected 3 elements in sequence at line 3 column 1"},
      {"[\"arc\", \"a\", \"b\", \"x\", \"clockwise\", 1]",
       "invalid length 5, expected 4 elements in sequence at line 3 column 1"},
      {"[\"straight\", \"idle\"]",
       "invalid length 1, expected struct variant Transition::Straight with 3 elements at line 3 "
       "column 1"},
      {"[\"arc\", \"a\", \"b\", \"x\"]",
       "invalid length 3, expected struct variant Transition::Arc with 4 elements at line 3 column "
       "1"},
      {"[\"self-arc\"]",
       "invalid length 0, expected struct variant Transition::SelfArc with 3 elements at line 3 "
       "column 1"},
      // Elements are converted as they are taken, before any length is counted.
      {"[\"straight\", 5]", "invalid type: integer `5`, expected a string at line 3 column 1"},
      {"[\"self-arc\", \"a\", \"x\", \"left\", 9]",
       "unknown variant `left`, expected `top` or `bottom` at line 3 column 1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(outcome(with_transition(c.document)), c.expected) << c.document;
}

// The unknown name is quoted with its control characters written out, and nothing else changed,
// wherever it stands: a type, a sweep or a position, as a string or as a map's one key.
TEST(Transition, UnknownVariantsQuoteTheNameWithItsControlsEscaped) {
  const std::vector<Case> cases = {
      {R"({"type": "\u001b[2J\u001b]0;owned\u0007"})",
       "unknown variant `\\u{1b}[2J\\u{1b}]0;owned\\u{7}`, expected one of `straight`, `arc`, "
       "`self-arc` at line 2 column 40"},
      {R"(["arc\n", "a", "b", "x", "clockwise"])",
       "unknown variant `arc\\n`, expected one of `straight`, `arc`, `self-arc` at line 2 column "
       "8"},
      {R"(["arc", "a", "b", "x", "clock\twise"])",
       "unknown variant `clock\\twise`, expected `anti-clockwise` or `clockwise` at line 3 column "
       "1"},
      {R"(["arc", "a", "b", "x", {"\u009b2J\"\\": null}])",
       "unknown variant `\\u{9b}2J\"\\`, expected `anti-clockwise` or `clockwise` at line 3 column "
       "1"},
      {R"(["self-arc", "a", "x", "t\u007fop\r\u00e9"])",
       "unknown variant `t\\u{7f}op\\r\xc3\xa9`, expected `top` or `bottom` at line 3 column 1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(outcome(with_transition(c.document)), c.expected) << c.document;
}

TEST(Transition, ConversionPositionFollowsTheArraysEndTest) {
  const std::string bad = "[\"straight\"]";
  const std::string head = "{\"states\":[],\"accept\":[],\"start\":\"a\",\"transitions\":[";
  const std::string message =
      "invalid length 0, expected struct variant Transition::Straight with 3 elements";
  expect_outcomes({
      {head + bad + " \n ]}", message + " at line 2 column 2"},
      {head + bad + " ,\n" + bad + "]}", message + " at line 2 column 1"},
      {head + bad + ",]}", message + " at line 1 column 66"},
      {head + bad + " x]}", message + " at line 1 column 66"},
      {head + bad + "  ", message + " at line 1 column 66"},
  });
}

TEST(Transition, UnusedMembersAreDropped) {
  const Spelled machine = read_machine(
      with_transition("{\"sweep\": \"left\", \"position\": [[{}]], \"type\": \"straight\", "
                      "\"from\": \"a\", \"to\": "
                      "\"b\", \"label\": \"x\", \"note\": 1, \"note\": 2, \"sweep\": 3}"));
  ASSERT_EQ(machine.transitions.size(), 1u);
  EXPECT_EQ(std::get<Straight>(machine.transitions[0]).label, "x");
}

TEST(Transition, SweepAndPositionValues) {
  struct ChoiceCase {
    std::string_view sweep;
    std::string_view expected;  // "clockwise" or "anti-clockwise" when read, else the error
  };
  const ChoiceCase cases[] = {
      {"\"clockwise\"", "clockwise"},
      {"\"anti-clockwise\"", "anti-clockwise"},
      {"{\"clockwise\": null}", "clockwise"},
      {"{\"anti-clockwise\": {}}", "anti-clockwise"},
      {"{\"clockwise\": 1}", "invalid type: integer `1`, expected unit at line 3 column 1"},
      {"{\"clockwise\": {\"a\": 1}}", "invalid type: map, expected unit at line 3 column 1"},
      {"{\"clockwise\": []}", "invalid type: sequence, expected unit at line 3 column 1"},
      {"{}", "invalid value: map, expected map with a single key at line 3 column 1"},
      {"{\"clockwise\": null, \"clockwise\": null}",
       "invalid value: map, expected map with a single key at line 3 column 1"},
      {"\"Clockwise\"",
       "unknown variant `Clockwise`, expected `anti-clockwise` or `clockwise` at line 3 column 1"},
      // The name is tested before the unit.
      {"{\"left\": 1}",
       "unknown variant `left`, expected `anti-clockwise` or `clockwise` at line 3 column 1"},
      {"1", "invalid type: integer `1`, expected string or map at line 3 column 1"},
      {"[\"clockwise\"]", "invalid type: sequence, expected string or map at line 3 column 1"},
      {"null", "invalid type: null, expected string or map at line 3 column 1"},
  };
  for (const ChoiceCase& c : cases) {
    const std::string document = with_transition(
        "{\"type\": \"arc\", \"from\": \"a\", \"to\": \"b\", \"label\": \"x\", \"sweep\": " +
        std::string(c.sweep) + "}");
    MemorySource source(document);
    const SpecificationResult result = read_specification(source);
    std::string got;
    if (const auto* error = std::get_if<SpecificationError>(&result)) {
      got = error->text();
    } else {
      const Sweep sweep = std::get<StateMachine>(result).transitions[0].sweep();
      got = sweep == Sweep::Clockwise ? "clockwise" : "anti-clockwise";
    }
    EXPECT_EQ(got, c.expected) << c.sweep;
  }

  const Spelled machine =
      read_machine(with_transition("{\"type\": \"self-arc\", \"state\": \"a\", \"label\": \"x\", "
                                   "\"position\": {\"bottom\": {}}}"));
  ASSERT_EQ(machine.transitions.size(), 1u);
  EXPECT_EQ(std::get<SelfArc>(machine.transitions[0]).position, Position::Bottom);
  EXPECT_EQ(
      outcome(with_transition(
          "{\"type\": \"self-arc\", \"state\": \"a\", \"label\": \"x\", \"position\": \"up\"}")),
      "unknown variant `up`, expected `top` or `bottom` at line 3 column 1");
}

}  // namespace
}  // namespace quillmap::format
