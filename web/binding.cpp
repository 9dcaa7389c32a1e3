// The WebAssembly module's entry points. The JavaScript package copies a machine's bytes into
// the module's memory, renders, inspects or fixes them, and takes the document or the failure
// back out of the one result kept here until it releases it. An inspection's map and warnings
// (with their fixes), a failure's span and the edits a picture makes travel beside it as the
// details.

#include <emscripten/emscripten.h>
#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <quillmap/quillmap.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "api/fix_run.hpp"
#include "api/picture_edits.hpp"

namespace {

// What a render gave; the JavaScript side knows the same numbers.
enum class Outcome : int { Document = 0, Specification = 1, UnknownState = 2, OutOfMemory = 3 };
// A run's outcome when the word is no word of the machine.
constexpr int kWordFault = 4;

quillmap::Result result;
// For a failure naming an unknown state: the member that names it ("in `to` of transition 2").
std::string where;

void note_where() {
  const auto* failure = std::get_if<quillmap::Failure>(&result);
  where = failure != nullptr ? quillmap::unknown_name_place(*failure) : std::string();
}

// The document, or the failure's message without a line feed.
const std::string& result_text() {
  if (const auto* failure = std::get_if<quillmap::Failure>(&result)) return failure->message;
  return std::get<std::string>(result);
}

// ---- The details: every number in one array of doubles, every text in one JSON array ----
//
// A map of 10^4 states is some 10^5 numbers; as JSON text they would cost the page more to
// parse than the drawing costs to make, while a Float64Array view is read in place. The texts
// (names, labels, messages, kinds) go in a JSON array of strings, so that whatever bytes a name
// holds reach the page as the decoder reads them. The package reads both in the order they are
// written here, an inspection's parts each from where the table of parts says it begins (a part's
// texts are then the JSON array's elements in that stretch of its bytes); offsets and positions
// are below 2^53, so a double holds them exactly.

struct Details {
  std::vector<double> numbers;
  std::string texts = "[";

  void number(double value) { numbers.push_back(value); }
  void number(std::uint64_t value) { numbers.push_back(static_cast<double>(value)); }
  void flag(bool value) { numbers.push_back(value ? 1 : 0); }

  // Present or not, then begin, end, line and column.
  void span(const std::optional<quillmap::Span>& given) {
    const quillmap::Span shown = given.value_or(quillmap::Span{});
    flag(given.has_value());
    number(shown.begin);
    number(shown.end);
    number(shown.line);
    number(shown.column);
  }
  template <class List>
  void indices(const List& list) {
    number(static_cast<std::uint64_t>(list.size()));
    for (const std::uint64_t index : list) number(index);
  }
  void point(const quillmap::MapPoint& given) {
    number(given.x);
    number(given.y);
  }
  void box(const quillmap::MapBox& given) {
    number(given.min_x);
    number(given.min_y);
    number(given.max_x);
    number(given.max_y);
  }
  void path(const quillmap::PathRange& run) {
    number(run.begin);
    number(run.end);
  }

  // How many, then each one's begin and end, its text among the texts.
  void edits(const std::vector<quillmap::TextEdit>& list) {
    number(static_cast<std::uint64_t>(list.size()));
    for (const quillmap::TextEdit& edit : list) {
      number(edit.begin);
      number(edit.end);
      text(edit.text);
    }
  }

  // The bytes that need no escape go in as runs: a byte at a time costs the module more than the
  // rest of writing the details.
  void text(std::string_view value) {
    static constexpr char kHex[] = "0123456789abcdef";
    if (texts.size() > 1) texts += ',';
    texts += '"';
    std::size_t plain = 0;
    for (std::size_t at = 0; at < value.size(); ++at) {
      const char c = value[at];
      const auto byte = static_cast<unsigned char>(c);
      if (c != '"' && c != '\\' && byte >= 0x20) continue;
      texts.append(value.data() + plain, at - plain);
      plain = at + 1;
      if (byte >= 0x20) {
        texts += '\\';
        texts += c;
      } else {
        texts.append("\\u00");
        texts += kHex[byte >> 4];
        texts += kHex[byte & 0xf];
      }
    }
    texts.append(value.data() + plain, value.size() - plain);
    texts += '"';
  }

  // Where the next part begins, among the numbers and in the texts' bytes, into its slots of the
  // table of parts at `table`.
  void begin_part(std::size_t table, std::size_t part) {
    numbers[table + 2 * part] = static_cast<double>(numbers.size());
    numbers[table + 2 * part + 1] = static_cast<double>(texts.size());
  }
};

// The transition types in the package's order: straight, arc, self-arc.
double type_number(quillmap::TransitionType type) {
  switch (type) {
    case quillmap::TransitionType::Straight:
      return 0;
    case quillmap::TransitionType::Arc:
      return 1;
    case quillmap::TransitionType::SelfArc:
      break;
  }
  return 2;
}

// The verdicts in the package's order: accepted, rejected, stuck.
double verdict_number(quillmap::Verdict verdict) {
  switch (verdict) {
    case quillmap::Verdict::Accepted:
      return 0;
    case quillmap::Verdict::Rejected:
      return 1;
    case quillmap::Verdict::Stuck:
      break;
  }
  return 2;
}

void write_word_error(Details& out, const quillmap::WordError& error) {
  out.number(error.offset);
  out.text(error.message);
  out.text(error.part);
}

void write_analysis(Details& out, const quillmap::Analysis& analysis) {
  out.number(static_cast<std::uint64_t>(analysis.alphabet.size()));
  for (const std::string& symbol : analysis.alphabet) out.text(symbol);
  out.flag(analysis.deterministic);
  out.number(static_cast<std::uint64_t>(analysis.nondeterminism.size()));
  for (const quillmap::Nondeterminism& found : analysis.nondeterminism) {
    out.number(found.state);
    out.indices(found.transitions);
    out.text(found.symbol);
  }
  out.flag(analysis.complete);
  out.number(static_cast<std::uint64_t>(analysis.missing.size()));
  for (const quillmap::MissingSymbols& missing : analysis.missing) {
    out.number(missing.state);
    out.number(missing.count);
    out.number(static_cast<std::uint64_t>(missing.symbols.size()));
    for (const std::string& symbol : missing.symbols) out.text(symbol);
  }
}

// An inspection's parts in the order they are written. A table of where each begins comes
// first, so that the package decodes a part only when it is read; kEnd is where what follows the
// inspection (a fix run's fixes) begins.
enum InspectionPart : std::size_t {
  kMap,
  kStates,
  kTransitions,
  kTexts,
  kWarnings,
  kAnalysis,
  kTests,
  kTestProblems,
  kEnd,
  kParts
};

void write_inspection(Details& out, const quillmap::Inspection& inspection) {
  const quillmap::DrawingMap& map = inspection.map;
  out.number(static_cast<std::uint64_t>(map.states.size()));
  out.number(static_cast<std::uint64_t>(map.transitions.size()));
  out.number(static_cast<std::uint64_t>(map.texts.size()));
  out.number(static_cast<std::uint64_t>(inspection.warnings.size()));
  const std::size_t table = out.numbers.size();
  out.numbers.resize(table + 2 * kParts);

  out.begin_part(table, kMap);
  out.number(map.view_box.x);
  out.number(map.view_box.y);
  out.number(map.view_box.width);
  out.number(map.view_box.height);
  out.box(map.extent);
  out.point(map.grid.origin);
  out.number(map.grid.pitch);
  out.number(map.grid.radius);

  out.span(map.start.span);
  out.path(map.start.path);
  out.indices(map.start.texts);
  out.text(map.start.state);

  out.begin_part(table, kStates);
  for (const quillmap::MappedState& state : map.states) {
    out.number(state.row);
    out.number(state.column);
    out.point(state.centre);
    out.number(state.radius);
    out.flag(state.accepting);
    out.flag(state.start);
    out.span(state.span);
    out.path(state.path);
    out.indices(state.texts);
    out.text(state.name);
  }
  out.begin_part(table, kTransitions);
  for (const quillmap::MappedTransition& transition : map.transitions) {
    out.number(transition.index);
    out.number(type_number(transition.type));
    out.span(transition.span);
    out.path(transition.path);
    out.box(transition.extent);
    out.indices(transition.texts);
    if (const auto* loop = std::get_if<quillmap::LoopState>(&transition.ends)) {
      out.text(loop->state);
    } else {
      const auto& ends = std::get<quillmap::ArrowEnds>(transition.ends);
      out.text(ends.from);
      out.text(ends.to);
    }
    out.text(transition.label);
  }
  out.begin_part(table, kTexts);
  for (const quillmap::MappedText& text : map.texts) {
    out.number(text.index);
    out.point(text.anchor);
    out.number(text.rotation);
    out.box(text.box);
  }
  out.begin_part(table, kWarnings);
  for (const quillmap::Warning& warning : inspection.warnings) {
    out.span(warning.span);
    out.indices(warning.states);
    out.indices(warning.transitions);
    out.text(quillmap::warning_kind_name(warning.kind));
    out.text(warning.message);
    out.number(static_cast<std::uint64_t>(warning.fixes.size()));
    for (const quillmap::Fix& fix : warning.fixes) {
      out.text(fix.title);
      out.edits(fix.edits);
    }
  }
  out.begin_part(table, kAnalysis);
  write_analysis(out, inspection.analysis);
  out.begin_part(table, kTests);
  out.number(static_cast<std::uint64_t>(inspection.tests.size()));
  for (const quillmap::MachineTest& test : inspection.tests) {
    out.number(verdict_number(test.expected));
    out.number(verdict_number(test.verdict));
    out.flag(test.passed);
    out.span(test.span);
    out.flag(test.error.has_value());
    out.text(test.word);
    out.text(test.message);
    if (test.error) write_word_error(out, *test.error);
  }
  out.begin_part(table, kTestProblems);
  out.number(static_cast<std::uint64_t>(inspection.test_problems.size()));
  for (const quillmap::TestProblem& problem : inspection.test_problems) {
    out.span(problem.span);
    out.text(problem.message);
  }
  out.begin_part(table, kEnd);
}

// A run: its verdict and states, then each step's.
void write_run(Details& out, const quillmap::MachineRun& run) {
  out.number(verdict_number(run.verdict));
  out.number(run.read);
  out.indices(run.start);
  out.indices(run.silent);
  out.indices(run.active);
  out.number(run.first_step);
  out.number(static_cast<std::uint64_t>(run.next.size()));
  for (const quillmap::NextMove& move : run.next) {
    out.number(move.transition);
    out.text(move.symbol);
  }
  out.text(run.trace);
  out.number(static_cast<std::uint64_t>(run.steps.size()));
  for (const quillmap::RunStep& step : run.steps) {
    out.indices(step.before);
    out.indices(step.after);
    out.indices(step.taken);
    out.indices(step.silent);
    out.text(step.symbol);
  }
}

Details details;
// The machine a fix run left, beside the document of its inspection in the result.
std::string fixed_text;

int outcome_of(const quillmap::Result& drawn) {
  const auto* failure = std::get_if<quillmap::Failure>(&drawn);
  if (failure == nullptr) return static_cast<int>(Outcome::Document);
  switch (failure->kind) {
    case quillmap::FailureKind::Specification:
      return static_cast<int>(Outcome::Specification);
    case quillmap::FailureKind::UnknownState:
      return static_cast<int>(Outcome::UnknownState);
    case quillmap::FailureKind::OutOfMemory:
      break;
  }
  return static_cast<int>(Outcome::OutOfMemory);
}

// A failure where a call's result goes: its span into the details, itself into the result.
void hand_over(quillmap::Failure& failure) {
  details.span(failure.span);
  result = std::move(failure);
}

// Runs `write`, which writes a call's details (or hands a failure over), and closes the
// details' texts; when memory runs out on the way, the details are dropped and the result is
// the out-of-memory failure. Whether the details were written.
template <typename Write>
bool write_details(Write&& write) {
  try {
    write();
    details.texts += ']';
    return true;
  } catch (const std::bad_alloc&) {
    details = Details();
    result = quillmap::make_failure(quillmap::FailureKind::OutOfMemory, "Out of memory");
    return false;
  }
}

}  // namespace

extern "C" {

// Renders `size` bytes at `bytes` into the result and says what it holds; `fit` is the option
// of that name (0 or 1).
EMSCRIPTEN_KEEPALIVE int quillmap_render(const char* bytes, std::size_t size, int fit) {
  result = std::string();
  result = quillmap::render_machine(std::string_view(bytes, size), quillmap::Options{fit != 0});
  note_where();
  return outcome_of(result);
}

// The document of `size` bytes at `bytes` as a standalone file, into the result.
EMSCRIPTEN_KEEPALIVE int quillmap_standalone(const char* bytes, std::size_t size) {
  result = std::string();
  result = quillmap::standalone_svg(std::string_view(bytes, size));
  note_where();
  return outcome_of(result);
}

// The TikZ picture of the machine of `size` bytes at `bytes`, into the result.
EMSCRIPTEN_KEEPALIVE int quillmap_tikz(const char* bytes, std::size_t size, int fit, double scale) {
  result = std::string();
  result = quillmap::render_tikz(std::string_view(bytes, size),
                                 quillmap::PictureOptions{fit != 0, scale});
  note_where();
  return outcome_of(result);
}

// Inspects `size` bytes at `bytes`: the document or the failure goes into the result as a
// render's would, and the map and warnings (or the failure's span) into the details. Offsets
// and positions count bytes.
EMSCRIPTEN_KEEPALIVE int quillmap_inspect(const char* bytes, std::size_t size, int fit) {
  result = std::string();
  details = Details();
  quillmap::InspectionResult inspected =
      quillmap::inspect_machine(std::string_view(bytes, size), quillmap::Options{fit != 0});
  write_details([&] {
    if (auto* inspection = std::get_if<quillmap::Inspection>(&inspected)) {
      const quillmap::DrawingMap& map = inspection->map;
      details.numbers.reserve(64 + 20 * map.states.size() + 24 * map.transitions.size() +
                              8 * map.texts.size() + 16 * inspection->warnings.size());
      write_inspection(details, *inspection);
      result = std::move(inspection->svg);
    } else {
      hand_over(std::get<quillmap::Failure>(inspected));
    }
  });
  note_where();
  return outcome_of(result);
}

// Runs the machine of `size` bytes at `bytes` on the `word_size` bytes at `word`. `flags` are
// the run's options: 1 keeps steps (`step_count` of them from `first_step`, a negative count
// for all), 2 counts them from the end, 4 writes the trace and 8 lists the next moves. The run
// goes into the details (outcome 0), or the word's fault (outcome 4: its offset, message and
// part), or the machine's failure into the result as a render's would.
EMSCRIPTEN_KEEPALIVE int quillmap_run(const char* bytes, std::size_t size, const char* word,
                                      std::size_t word_size, int flags, double first_step,
                                      double step_count) {
  result = std::string();
  details = Details();
  quillmap::RunOptions options;
  options.steps = (flags & 1) != 0;
  options.from_end = (flags & 2) != 0;
  options.trace = (flags & 4) != 0;
  options.next = (flags & 8) != 0;
  // The package gives whole numbers below 2^53, or -1 for no bound.
  if (first_step > 0) options.first_step = static_cast<std::uint64_t>(first_step);
  if (step_count >= 0) options.step_count = static_cast<std::uint64_t>(step_count);
  quillmap::RunResult ran = quillmap::run_machine(std::string_view(bytes, size),
                                                  std::string_view(word, word_size), options);
  int outcome = 0;
  write_details([&] {
    if (const auto* run = std::get_if<quillmap::MachineRun>(&ran)) {
      write_run(details, *run);
    } else if (const auto* error = std::get_if<quillmap::WordError>(&ran)) {
      write_word_error(details, *error);
      outcome = kWordFault;
    } else {
      hand_over(std::get<quillmap::Failure>(ran));
    }
  });
  note_where();
  return std::holds_alternative<quillmap::Failure>(result) ? outcome_of(result) : outcome;
}

// Fixes `size` bytes at `bytes` as quillmap-check --fix does: the fixed machine goes into the
// fixed text, the document of its inspection into the result, and its map and warnings, then the
// fixes made, into the details (or a failure's span, as for an inspection).
EMSCRIPTEN_KEEPALIVE int quillmap_fix(const char* bytes, std::size_t size, int fit) {
  result = std::string();
  details = Details();
  fixed_text = std::string();
  std::variant<quillmap::FixRun, quillmap::Failure> fixed =
      quillmap::fix_machine(std::string_view(bytes, size), quillmap::Options{fit != 0});
  const bool written = write_details([&] {
    if (auto* run = std::get_if<quillmap::FixRun>(&fixed)) {
      write_inspection(details, run->inspection);
      details.number(static_cast<std::uint64_t>(run->applied.size()));
      for (const quillmap::AppliedFix& applied : run->applied) {
        details.span(applied.span);
        details.text(quillmap::warning_kind_name(applied.kind));
        details.text(applied.message);
        details.text(applied.title);
      }
      result = std::move(run->inspection.svg);
      fixed_text = std::move(run->text);
    } else {
      hand_over(std::get<quillmap::Failure>(fixed));
    }
  });
  if (!written) fixed_text = std::string();
  return outcome_of(result);
}

EMSCRIPTEN_KEEPALIVE const char* quillmap_fixed_text_data() {
  return fixed_text.data();
}
EMSCRIPTEN_KEEPALIVE std::size_t quillmap_fixed_text_size() {
  return fixed_text.size();
}

// The edits a picture makes of the machine of `size` bytes at `bytes`, into the details: `kind`
// is PictureEdit::Kind's number, the cells are (row, column) pairs (a negative row or column is
// the one before the first), the three texts a name, the name of a new transition's end and a
// label, and `end` 1 for a transition's `to` end. Returns 0, or 3 when memory ran out.
EMSCRIPTEN_KEEPALIVE int quillmap_edit(const char* bytes, std::size_t size, int kind, double row,
                                       double column, double to_row, double to_column,
                                       const char* name, std::size_t name_size, const char* to_name,
                                       std::size_t to_name_size, const char* label,
                                       std::size_t label_size, int arc, double index, int end,
                                       int fit) {
  result = std::string();
  details = Details();
  try {
    quillmap::PictureEdit edit;
    edit.kind = static_cast<quillmap::PictureEdit::Kind>(kind);
    const auto count = [](double value) {
      return value < 0 ? quillmap::kBeforeFirst : static_cast<std::uint64_t>(value);
    };
    edit.cell = quillmap::GridCell{count(row), count(column)};
    edit.to = quillmap::GridCell{count(to_row), count(to_column)};
    edit.name.assign(name, name_size);
    edit.to_name.assign(to_name, to_name_size);
    edit.label.assign(label, label_size);
    edit.arc = arc != 0;
    edit.index = count(index);
    edit.end = end != 0 ? quillmap::TransitionEnd::To : quillmap::TransitionEnd::From;
    details.edits(
        quillmap::picture_edits(std::string_view(bytes, size), quillmap::Options{fit != 0}, edit));
    details.texts += ']';
  } catch (const std::bad_alloc&) {
    details = Details();
    return static_cast<int>(Outcome::OutOfMemory);
  }
  return 0;
}

// The details' numbers (a multiple of 8 bytes from its start) and texts, empty when the
// inspection ran out of memory.
EMSCRIPTEN_KEEPALIVE const double* quillmap_details_numbers() {
  return details.numbers.data();
}
EMSCRIPTEN_KEEPALIVE std::size_t quillmap_details_count() {
  return details.numbers.size();
}
EMSCRIPTEN_KEEPALIVE const char* quillmap_details_texts() {
  return details.texts.data();
}
EMSCRIPTEN_KEEPALIVE std::size_t quillmap_details_texts_size() {
  return details.texts.size();
}
EMSCRIPTEN_KEEPALIVE const char* quillmap_result_data() {
  return result_text().data();
}
EMSCRIPTEN_KEEPALIVE std::size_t quillmap_result_size() {
  return result_text().size();
}
// The reader's place, 0 when the message carries none (a line is never 0).
EMSCRIPTEN_KEEPALIVE double quillmap_result_line() {
  const auto* failure = std::get_if<quillmap::Failure>(&result);
  return failure != nullptr && failure->line ? static_cast<double>(*failure->line) : 0;
}
EMSCRIPTEN_KEEPALIVE double quillmap_result_column() {
  const auto* failure = std::get_if<quillmap::Failure>(&result);
  return failure != nullptr && failure->column ? static_cast<double>(*failure->column) : 0;
}

// The bytes of the failure's message without the reader's place, from its start.
EMSCRIPTEN_KEEPALIVE std::size_t quillmap_result_reason_size() {
  const auto* failure = std::get_if<quillmap::Failure>(&result);
  return failure != nullptr ? quillmap::message_without_place(*failure).size() : 0;
}
// The member an unknown state stands in, empty for any other result.
EMSCRIPTEN_KEEPALIVE const char* quillmap_result_where_data() {
  return where.data();
}
EMSCRIPTEN_KEEPALIVE std::size_t quillmap_result_where_size() {
  return where.size();
}

// Gives the result's memory back, so that nothing of a render outlives it.
EMSCRIPTEN_KEEPALIVE void quillmap_release() {
  result = std::string();
  where = std::string();
  details = Details();
  fixed_text = std::string();
}

// The bytes the module's allocator has handed out and not had back.
EMSCRIPTEN_KEEPALIVE std::size_t quillmap_heap_in_use() {
  return static_cast<std::size_t>(mallinfo().uordblks);
}

}  // extern "C"
