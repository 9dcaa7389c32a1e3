// Runs of machines on words: the table of tests/runs/machine_runs.json (which the package's
// tests take through JavaScript too), the steps of a run, what the analysis says of a machine,
// and the tests a machine's file holds.
#include <gtest/gtest.h>

#include <fstream>
#include <quillmap/quillmap.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "format/byte_source.hpp"
#include "format/json_reader.hpp"
#include "format/json_value.hpp"

namespace quillmap {
namespace {

using format::JsonValue;

// Runs small state machines written as JSON on words and compares verdicts, active states, steps,
// traces and analysis with expected values. The table comes from disk: each of its machines is
// turned back into JSON text, which goes to inspect_machine for the state names and to run_machine
// for the run itself. The other tests write their machines inline and mostly compare state and
// transition numbers. Results come back as variants, so a test first picks the alternative it
// expects; a wrong one fails an assertion or makes std::get throw. The tests share only constants,
// so their order does not matter.
JsonValue read_table() {
  std::ifstream file(std::string(QUILLMAP_SOURCE_DIR) + "/tests/runs/machine_runs.json");
  std::stringstream text;
  text << file.rdbuf();
  const std::string bytes = text.str();
  format::MemorySource source(bytes);
  format::JsonReader reader(source);
  JsonValue value;
  reader.buffer_value_into(value);
  return value;
}

// Searches in order, so the first of two equal keys wins. An absent key gives nullptr, which the
// table test uses to tell its two kinds of row apart; for keys that every row must have, it
// dereferences the result directly. A value that is not an object makes std::get throw.
const JsonValue* member(const JsonValue& object, std::string_view key) {
  for (const format::JsonMember& m : std::get<format::JsonObject>(object.data)) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}
const std::string& text_of(const JsonValue& value) {
  return std::get<std::string>(value.data);
}
const format::JsonArray& array_of(const JsonValue& value) {
  return std::get<format::JsonArray>(value.data);
}

// The machines of the table are written as JSON; run_machine takes them as text again.
void write_json(std::string& out, const JsonValue& value) {
  if (std::holds_alternative<std::nullptr_t>(value.data)) {
    out += "null";
  } else if (const auto* text = std::get_if<std::string>(&value.data)) {
    out += '"';
    for (const char c : *text) {
      // Quotes and backslashes get a backslash in front, so a"b is written a\"b; every other byte,
      // UTF-8 included, is copied as it is.
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  } else if (const auto* array = std::get_if<format::JsonArray>(&value.data)) {
    out += '[';
    for (std::size_t i = 0; i < array->size(); ++i) {
      // The comma goes before each element but the first, so an empty array comes out as [] and no
      // comma trails.
      if (i != 0) out += ',';
      write_json(out, (*array)[i]);
    }
    out += ']';
  } else {
    // Whatever is not null, a string or an array must be an object here; std::get throws on any
    // other kind.
    const auto& object = std::get<format::JsonObject>(value.data);
    out += '{';
    for (std::size_t i = 0; i < object.size(); ++i) {
      if (i != 0) out += ',';
      // Wrapping the key in a JsonValue sends it through the string branch, which quotes and
      // escapes it.
      write_json(out, JsonValue{object[i].key});
      out += ':';
      write_json(out, object[i].value);
    }
    out += '}';
  }
}

// ASSERT macros need a void function, so a failure is recorded with ADD_FAILURE and an empty
// Inspection is returned. The calling test goes on, which is why callers check sizes with ASSERT
// before they index into the result.
Inspection inspected(std::string_view json) {
  InspectionResult result = inspect_machine(json);
  if (const Failure* failure = std::get_if<Failure>(&result)) {
    ADD_FAILURE() << failure->message;
    return {};
  }
  return std::get<Inspection>(std::move(result));
}

// Each number is used as an index into the map's states without a bounds check, so the inspection
// must be of the same machine that the run was made on.
std::vector<std::string> names(const Inspection& inspection,
                               const std::vector<std::uint64_t>& states) {
  std::vector<std::string> named;
  for (const std::uint64_t k : states) named.push_back(inspection.map.states[k].name);
  return named;
}

TEST(RunMachine, GivesTheVerdictsWorkedByHandForEachWordOfTheTable) {
  const JsonValue table = read_table();
  for (const JsonValue& entry : array_of(*member(table, "machines"))) {
    std::string json;
    write_json(json, *member(entry, "machine"));
    // One inspection serves all words of the machine; it is needed only to turn the run's state
    // numbers into the names the table uses.
    const Inspection inspection = inspected(json);
    for (const JsonValue& row : array_of(*member(entry, "words"))) {
      const std::string& word = text_of(*member(row, "word"));
      SCOPED_TRACE(text_of(*member(entry, "name")) + ": \"" + word + "\"");
      const RunResult result = run_machine(json, word);
      // A row with "part" expects the word to be refused because of that piece of it. Such a row
      // has no verdict or active states to compare, hence the continue.
      if (const JsonValue* part = member(row, "part")) {
        const auto* error = std::get_if<WordError>(&result);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->part, text_of(*part));
        EXPECT_EQ(error->message, "`" + text_of(*part) + "` is not a symbol of this machine");
        // The offset counts bytes from the start of the word, so cutting the word there must give
        // back the very piece complained of.
        EXPECT_EQ(word.substr(error->offset, error->part.size()), error->part);
        continue;
      }
      const auto* run = std::get_if<MachineRun>(&result);
      ASSERT_NE(run, nullptr);
      EXPECT_EQ(verdict_name(run->verdict), text_of(*member(row, "verdict")));
      std::vector<std::string> active;
      for (const JsonValue& name : array_of(*member(row, "active")))
        active.push_back(text_of(name));
      EXPECT_EQ(names(inspection, run->active), active);
      // The steps, asked for or not, change nothing of the run.
      const MachineRun without = std::get<MachineRun>(run_machine(json, word, RunOptions{false}));
      // RunOptions{false} sets the first option, steps, and leaves the others at their defaults.
      EXPECT_TRUE(without.steps.empty());
      EXPECT_EQ(without.active, run->active);
      // The symbol that leaves no state counts as read and has a step of its own, so the two
      // numbers agree for stuck runs too.
      EXPECT_EQ(without.read, run->steps.size());
    }
  }
}

// The tests below rely on the order of this text: states p, q, r are 0, 1, 2, and transitions are
// 0 for the loop on p, 1 for p to q and 2 for q to r. Reordering it would change the expected
// numbers.
constexpr std::string_view kEndsInAb =
    R"({"states": [["p", "q", "r"]], "accept": ["r"], "start": "p", "transitions": [)"
    R"({"type": "self-arc", "state": "p", "label": "a,b", "position": "top"},)"
    R"({"type": "straight", "from": "p", "to": "q", "label": "a"},)"
    R"({"type": "straight", "from": "q", "to": "r", "label": "b"}]})";

TEST(RunMachine, GivesEachStepWithTheTransitionsTaken) {
  const MachineRun run = std::get<MachineRun>(run_machine(kEndsInAb, "aab"));
  using States = std::vector<std::uint64_t>;
  EXPECT_EQ(run.start, (States{0}));
  ASSERT_EQ(run.steps.size(), 3U);
  EXPECT_EQ(run.steps[0].symbol, "a");
  EXPECT_EQ(run.steps[0].before, (States{0}));
  EXPECT_EQ(run.steps[0].after, (States{0, 1}));
  // States and transitions are both plain numbers, so the lists look alike: after names states p
  // and q, while taken names transitions 0, the loop, and 1, p to q.
  EXPECT_EQ(run.steps[0].taken, (States{0, 1}));
  EXPECT_EQ(run.steps[2].symbol, "b");
  EXPECT_EQ(run.steps[2].before, (States{0, 1}));
  EXPECT_EQ(run.steps[2].after, (States{0, 2}));
  // On b the loop keeps p and transition 2 leads from q to r. Transition 1 reads only a and is not
  // taken.
  EXPECT_EQ(run.steps[2].taken, (States{0, 2}));
  EXPECT_EQ(run.read, 3U);

  // A run stops at the symbol that leaves no state; the moves without input are steps' too.
  constexpr std::string_view kSilent =
      R"({"states": [["s", "a", "b"]], "accept": ["b"], "start": "s", "transitions": [)"
      R"({"type": "straight", "from": "s", "to": "a", "label": "x"},)"
      R"({"type": "straight", "from": "a", "to": "b", "label": "ε"}]})";
  const MachineRun stuck = std::get<MachineRun>(run_machine(kSilent, "x x x"));
  EXPECT_EQ(stuck.verdict, Verdict::Stuck);
  // The first x leads to a, the second finds no way on and is still counted, and the third is
  // never read.
  EXPECT_EQ(stuck.read, 2U);
  ASSERT_EQ(stuck.steps.size(), 2U);
  // Reading x reaches a (1), and the move without input then adds b (2) within the same step. That
  // move, transition 1, is listed under silent.
  EXPECT_EQ(stuck.steps[0].after, (States{1, 2}));
  EXPECT_EQ(stuck.steps[0].silent, (States{1}));
  EXPECT_TRUE(stuck.steps[1].after.empty());
  EXPECT_TRUE(stuck.active.empty());
}

// The states after each step, written "0 1", to tell the kept steps apart.
std::vector<std::string> afters(const MachineRun& run) {
  std::vector<std::string> written;
  for (const RunStep& step : run.steps) {
    std::string states;
    for (const std::uint64_t k : step.after) {
      if (!states.empty()) states += ' ';
      states += std::to_string(k);
    }
    // A step that left no state is written as an empty string, so it still takes its place in the
    // list.
    written.push_back(states);
  }
  return written;
}

TEST(RunMachine, KeepsTheWindowOfStepsAskedForAndReadsTheWholeWord) {
  // As a count this is larger than any word's length, so it asks for all the steps.
  constexpr std::uint64_t kAll = UINT64_MAX;
  struct Case {
    // Steps are counted from 0: first 2 with count 2 keeps the third and fourth steps.
    std::uint64_t first;
    std::uint64_t count;
    // When set, the window is the last count steps and first has no effect: of five steps, count 2
    // starts at 3, and {5, 1, true} starts at 4. A count above the number of steps starts at 0.
    bool from_end;
    // The run reports this even when no step is kept: a window from 7 in a run of five steps gives
    // 7, and the last 0 steps give 5.
    std::uint64_t first_kept;
    std::vector<std::string> afters;
  };
  // "a a b b a" on the words ending in ab goes to p q, p q, p r, p, p q.
  const Case cases[] = {
      {0, kAll, false, 0, {"0 1", "0 1", "0 2", "0", "0 1"}},
      {2, 2, false, 2, {"0 2", "0"}},
      {3, 10, false, 3, {"0", "0 1"}},
      {7, 3, false, 7, {}},
      {0, 0, false, 0, {}},
      {0, 2, true, 3, {"0", "0 1"}},
      {5, 1, true, 4, {"0 1"}},
      {0, 9, true, 0, {"0 1", "0 1", "0 2", "0", "0 1"}},
      {0, 0, true, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " " + std::to_string(c.count) + " " +
                 (c.from_end ? "from the end" : ""));
    RunOptions options;
    options.first_step = c.first;
    options.step_count = c.count;
    options.from_end = c.from_end;
    const MachineRun run = std::get<MachineRun>(run_machine(kEndsInAb, "a a b b a", options));
    EXPECT_EQ(run.first_step, c.first_kept);
    EXPECT_EQ(afters(run), c.afters);
    // The window limits only what is kept. The number of symbols read and the final states must be
    // the same in every case.
    EXPECT_EQ(run.read, 5U);
    EXPECT_EQ(run.active, (std::vector<std::uint64_t>{0, 1}));
    // A kept step is the whole step: what it was read in and what it took.
    if (c.first_kept == 3 && !run.steps.empty()) {
      // Step 3 is the second b. It is read in p and r, and since nothing leaves r, only the loop
      // on p is taken.
      EXPECT_EQ(run.steps[0].before, (std::vector<std::uint64_t>{0, 2}));
      EXPECT_EQ(run.steps[0].taken, (std::vector<std::uint64_t>{0}));
      EXPECT_EQ(run.steps[0].symbol, "b");
    }
  }
  // A run that stops before the word's end keeps the last steps it took.
  constexpr std::string_view kOneWay =
      R"({"states": [["s", "t"]], "accept": ["t"], "start": "s", "transitions": [)"
      R"({"type": "straight", "from": "s", "to": "t", "label": "x"}]})";
  RunOptions last_two;
  last_two.step_count = 2;
  last_two.from_end = true;
  const MachineRun stuck = std::get<MachineRun>(run_machine(kOneWay, "x x x x x", last_two));
  // The window from the end is measured from the steps taken, not from the word's length: two of
  // the five symbols are read, so the last two steps start at 0 and not at 3.
  EXPECT_EQ(stuck.read, 2U);
  EXPECT_EQ(stuck.first_step, 0U);
  EXPECT_EQ(afters(stuck), (std::vector<std::string>{"1", ""}));
}

TEST(RunMachine, WritesItsTraceAndWhatMayBeReadNext) {
  RunOptions options;
  // The trace and the next moves are asked for with steps off, which shows that neither depends on
  // the steps being kept.
  options.steps = false;
  options.trace = true;
  options.next = true;
  const MachineRun run = std::get<MachineRun>(run_machine(kEndsInAb, "aab", options));
  // The escaped bytes are the UTF-8 arrow. The second a leads from p, q to p, q again, and the
  // trace then says so instead of repeating the names.
  EXPECT_EQ(run.trace,
            "start: p\n1. a \xe2\x86\x92 p, q\n2. a \xe2\x86\x92 the same states\n"
            "3. b \xe2\x86\x92 p, r\n");
  EXPECT_TRUE(run.steps.empty());
  // From p and r: the loop on both its symbols, then p to q; nothing leaves r.
  std::vector<std::pair<std::uint64_t, std::string>> next;
  for (const NextMove& move : run.next) next.emplace_back(move.transition, move.symbol);
  EXPECT_EQ(next,
            (std::vector<std::pair<std::uint64_t, std::string>>{{0, "a"}, {0, "b"}, {1, "a"}}));

  constexpr std::string_view kOneWay =
      R"({"states": [["s", "t"]], "accept": ["t"], "start": "s", "transitions": [)"
      R"({"type": "straight", "from": "s", "to": "t", "label": "x"}]})";
  const MachineRun stuck = std::get<MachineRun>(run_machine(kOneWay, "x x x", options));
  EXPECT_EQ(stuck.trace, "start: s\n1. x \xe2\x86\x92 t\n2. x \xe2\x86\x92 no state\n");
  // The run ended in no state, so no transition can be taken next, although the machine has one
  // that reads x.
  EXPECT_TRUE(stuck.next.empty());
  // Neither is made unless asked for.
  const MachineRun plain = std::get<MachineRun>(run_machine(kEndsInAb, "aab"));
  EXPECT_TRUE(plain.trace.empty());
  EXPECT_TRUE(plain.next.empty());
}

TEST(RunMachine, FailsOnAMachineAsRenderDoes) {
  const std::string_view machines[] = {
      R"({"states": [["a"]], "accept": [], "start": "a", "transitions": [,]})",
      R"({"states": [["a"]], "accept": [], "start": "b", "transitions": []})",
      "{\"states\": [[\"a\"]], \"accept\": [], \"start\": \"a\",\n \"transitions\": "
      "[[\"straight\", \"a\", \"c\", \"x\"]]}",
  };
  // The three machines fail in different ways: broken JSON, a start that names no state, and a
  // transition to an unknown state on the second line of the text, which makes the line and column
  // comparison count.
  for (const std::string_view json : machines) {
    const Failure rendered = std::get<Failure>(render_machine(json));
    const RunResult run = run_machine(json, "x");
    ASSERT_TRUE(std::holds_alternative<Failure>(run)) << json;
    const Failure& failure = std::get<Failure>(run);
    EXPECT_EQ(failure.kind, rendered.kind);
    EXPECT_EQ(failure.message, rendered.message);
    // Both must have a span or both lack one; only after this check can the two be dereferenced
    // together.
    ASSERT_EQ(failure.span.has_value(), rendered.span.has_value());
    if (failure.span) {
      EXPECT_EQ(failure.span->begin, rendered.span->begin);
      EXPECT_EQ(failure.span->line, rendered.span->line);
      EXPECT_EQ(failure.span->column, rendered.span->column);
    }
  }
}

TEST(Analysis, SaysWhereAMachineIsNotDeterministicOrNotComplete) {
  const Analysis ends_in_ab = inspected(kEndsInAb).analysis;
  EXPECT_EQ(ends_in_ab.alphabet, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(ends_in_ab.deterministic);
  ASSERT_EQ(ends_in_ab.nondeterminism.size(), 1U);
  // In p, reading a may take the loop to p or transition 1 to q: two different targets for one
  // symbol.
  EXPECT_EQ(ends_in_ab.nondeterminism[0].state, 0U);
  EXPECT_EQ(ends_in_ab.nondeterminism[0].symbol, "a");
  EXPECT_EQ(ends_in_ab.nondeterminism[0].transitions, (std::vector<std::uint64_t>{0, 1}));
  EXPECT_FALSE(ends_in_ab.complete);
  ASSERT_EQ(ends_in_ab.missing.size(), 2U);
  // Only states with gaps are listed. p reads both symbols and is absent, q (1) lacks a, and r
  // (2), which nothing leaves, lacks both.
  EXPECT_EQ(ends_in_ab.missing[0].state, 1U);
  EXPECT_EQ(ends_in_ab.missing[0].symbols, (std::vector<std::string>{"a"}));
  EXPECT_EQ(ends_in_ab.missing[1].state, 2U);
  EXPECT_EQ(ends_in_ab.missing[1].symbols, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ends_in_ab.missing[1].count, 2U);

  // Two transitions on one symbol to one state leave it deterministic; a move without input
  // does not, and the state's cell is the last of its name's.
  const Analysis analysis =
      inspected(R"({"states": [["s", "t", "s"]], "accept": [], "start": "s", "transitions": [)"
                R"(["straight", "s", "t", "go"], ["arc", "s", "t", "go, stop", "clockwise"],)"
                R"(["straight", "t", "s", "go,stop"], ["self-arc", "t", "", "top"]]})")
          .analysis;
  EXPECT_EQ(analysis.alphabet, (std::vector<std::string>{"go", "stop"}));
  EXPECT_TRUE(analysis.complete);
  ASSERT_EQ(analysis.nondeterminism.size(), 1U);
  EXPECT_EQ(analysis.nondeterminism[0].state, 1U);
  EXPECT_EQ(analysis.nondeterminism[0].symbol, "");
  EXPECT_EQ(analysis.nondeterminism[0].transitions, (std::vector<std::uint64_t>{3}));

  const Analysis turnstile =
      inspected(
          R"({"states": [["locked", "open"]], "accept": [], "start": "locked", "transitions": [)"
          R"(["straight", "locked", "open", "coin"], ["straight", "open", "locked", "push"],)"
          R"(["self-arc", "locked", "push", "top"], ["self-arc", "open", "coin", "top"]]})")
          .analysis;
  // Each of the two states reads coin and push exactly once, so there is neither a choice nor a
  // gap.
  EXPECT_TRUE(turnstile.deterministic);
  EXPECT_TRUE(turnstile.complete);

  // Twenty symbols, of which `t` reads the eleventh only: the gaps on both sides of it are
  // counted whole, and the names stop at sixteen in the second gap.
  const Analysis wide =
      inspected(R"({"states": [["s", "t"]], "accept": [], "start": "s", "transitions": [)"
                R"(["straight", "s", "t", "a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,x,y"],)"
                R"(["straight", "t", "s", "k"]]})")
          .analysis;
  ASSERT_EQ(wide.missing.size(), 1U);
  EXPECT_EQ(wide.missing[0].state, 1U);
  // Twenty symbols less k leave 19. The list holds a to j, which is ten, then l to q, which is six
  // more; r, x and y are counted but not named.
  EXPECT_EQ(wide.missing[0].count, 19U);
  EXPECT_EQ(wide.missing[0].symbols,
            (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "l", "m",
                                      "n", "o", "p", "q"}));
}

TEST(MachineTests, RunsEachWordOfTheFileAndPlacesTheOnesThatFail) {
  // The machine goes r0 to r1 and back on 1, so words of ones are accepted when their number is
  // even, the empty word among them. The line breaks and padding fix the lines and columns
  // expected below, so the layout must not change.
  const std::string json =
      "{\"states\": [[\"r0\", \"r1\", \"r2\"]], \"accept\": [\"r0\"], \"start\": \"r0\",\n"
      " \"transitions\": [[\"straight\", \"r0\", \"r1\", \"1\"], [\"arc\", \"r1\", \"r0\", \"1\", "
      "\"clockwise\"], [\"straight\", \"r1\", \"r2\", \"0\"]],\n"
      " \"tests\": {\"accepted\": [\"11\", \"ε\", \"1\"],\n"
      "           \"rejected\": [\"1\", \"1111\", \"0\", 7, \"\\u00e9\"], \"other\": []}}";
  const Inspection inspection = inspected(json);
  struct Expected {
    std::string_view word;
    bool passed;
    std::string_view message;
    std::uint64_t line;
    // Columns count characters, not bytes: ε takes two bytes, yet the word after it starts at 36,
    // five columns after 31.
    std::uint64_t column;
  };
  const Expected expected[] = {
      {"11", true, "", 3, 25},
      {"ε", true, "", 3, 31},
      {"1", false, R"("1" is rejected, expected accepted)", 3, 36},
      {"1", true, "", 4, 25},
      {"1111", false, R"("1111" is accepted, expected rejected)", 4, 30},
      // Stuck at once, 0 leading nowhere from r0: that counts as rejected.
      {"0", true, "", 4, 38},
      {"é", false, R"("é": `é` is not a symbol of this machine)", 4, 46},
  };
  // The lists hold eight entries, but the 7 is not a string and becomes a test problem, which
  // leaves seven results in the order of the file.
  ASSERT_EQ(inspection.tests.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const MachineTest& test = inspection.tests[i];
    SCOPED_TRACE(test.word);
    EXPECT_EQ(test.word, expected[i].word);
    EXPECT_EQ(test.passed, expected[i].passed);
    EXPECT_EQ(test.message, expected[i].message);
    ASSERT_TRUE(test.span);
    EXPECT_EQ(test.span->line, expected[i].line);
    EXPECT_EQ(test.span->column, expected[i].column);
    // begin is a byte offset into the whole text and points at the word's opening quote.
    EXPECT_EQ(json.substr(test.span->begin, 1), "\"");
  }
  ASSERT_EQ(inspection.test_problems.size(), 2U);
  EXPECT_EQ(inspection.test_problems[0].message, R"(a word of "tests" should be a string)");
  EXPECT_EQ(inspection.test_problems[0].span->column, 43U);
  EXPECT_EQ(inspection.test_problems[1].message,
            R"(unknown member `other` of "tests", expected `accepted` or `rejected`)");

  // The drawing is the program's, tests or not, and the tests are no unknown member.
  const std::size_t tests = json.find(",\n \"tests\"");
  // Cutting from the comma before "tests" and closing the brace again gives the same machine
  // without its tests, still valid JSON.
  const std::string without = json.substr(0, tests) + "}";
  EXPECT_EQ(inspection.svg, std::get<std::string>(render_machine(without)));
  EXPECT_EQ(std::get<std::string>(render_machine(json)), inspection.svg);
  for (const Warning& warning : inspection.warnings) {
    EXPECT_NE(warning.kind, WarningKind::UnknownMember) << warning.message;
  }
}

TEST(MachineTests, AreProblemsOfTheTestsWhenNotAnObjectOfLists) {
  const std::string_view cases[][2] = {
      {R"("tests": [])", R"("tests" should be an object: {"accepted": [...], "rejected": [...]})"},
      {R"("tests": {"accepted": "a"})", R"("accepted" of "tests" should be a list of words)"},
      {"\"tests\": {\"rejected\": [\"\xff\"]}", R"("tests" could not be read: )"},
  };
  // Within the loop, member is the JSON text of the case and hides the helper function of that
  // name.
  for (const auto& [member, message] : cases) {
    const std::string json =
        R"({"states": [["a"]], "accept": [], "start": "a", "transitions": [], )" +
        std::string(member) + "}";
    // inspected would record a failure if the machine were refused, so this also shows that a bad
    // "tests" leaves the machine itself readable, even with a byte that is not valid UTF-8.
    const Inspection inspection = inspected(json);
    ASSERT_EQ(inspection.test_problems.size(), 1U) << member;
    // Only the start is compared, as the message for unreadable text goes on with a reason after
    // the colon.
    EXPECT_EQ(inspection.test_problems[0].message.substr(0, message.size()), message);
  }
}

}  // namespace
}  // namespace quillmap
