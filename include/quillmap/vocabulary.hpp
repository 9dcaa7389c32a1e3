// The words of quillmap's library: where a thing stands in the input, why a machine could not
// be drawn, the options of a drawing, the map of a drawing and the warnings about it. The
// functions that draw are in <quillmap/quillmap.hpp>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quillmap {

// A stretch of the input: byte offsets [begin, end), and the line and column of `begin` as an
// editor counts them: lines from 1, each ended by a line feed, a carriage return and a line
// feed, or a carriage return alone; columns from 1, counting characters (a tab is one). A
// failure of render_machine_fd, which does not keep the text, counts as the reader does
// instead: lines ended by line feeds only, columns in bytes.
struct Span {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
};

enum class FailureKind {
  Specification,  // the text is not a machine the reader accepts, or reading the input failed
  UnknownState,   // the start state or a transition names a state that the grid does not hold
  OutOfMemory,
};

// The member of the machine that names a state the grid does not hold.
enum class NameMember { Start, From, To, State };

struct UnknownName {
  NameMember member = NameMember::Start;
  std::uint64_t transition = 0;  // its index in `transitions`, from 0; 0 for the start
};

struct Failure {
  FailureKind kind = FailureKind::Specification;
  // The line the program prints on standard error, without its line feed: "Malformed machine
  // specification: ...", "Unknown start state 'a'", "Out of memory", ...
  std::string message;
  // The reader's place, as its message gives it ("at line L column C"): where the reader
  // stopped, which for a bad value is often the next token, or the next line. Lines count from
  // 1, columns count bytes from 1 (0 at the very start of a line). Only the reader's failures
  // have one. It belongs to the message; to show a fault where it is, use `span`.
  std::optional<std::uint64_t> line;
  std::optional<std::uint64_t> column;
  // The offending token itself, where it is known: the string of an unknown variant, a value of
  // the wrong type, the object that lacks a member, the second key of a repeated one, a
  // trailing comma, a state name that names no state, the first byte of invalid UTF-8.
  std::optional<Span> span;
  // For an unknown state: where the name stands.
  std::optional<UnknownName> unknown_name;
};

// A failure with no place: reading the input failed, or memory ran out.
inline Failure make_failure(FailureKind kind, std::string message) {
  return Failure{kind, std::move(message), std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

// The document (one line of SVG, without a line feed), or why there is none.
using Result = std::variant<std::string, Failure>;

// How to draw. The defaults give the program's document.
struct Options {
  // Widens the view box and the background rect, edge by edge, to hold everything drawn (the
  // map's extent) and the document's margin of 8 units around it, so that nothing is cut off:
  // the map's view box is then the widened one, and no `clipped` warning remains. When nothing
  // was cut off the document is the program's, byte for byte.
  bool fit = false;
};

// How to draw a TikZ picture (render_tikz, render_latex).
struct PictureOptions {
  // As Options::fit.
  bool fit = false;
  // The picture's size over the document's at 96 dots an inch (a unit of the document is then
  // 0.75bp): lines, arrow heads and texts grow and shrink with it. A positive finite number.
  double scale = 1;
};

// ---- Where everything is: a map of the drawing and warnings an author can act on ----

struct MapPoint {
  double x = 0;
  double y = 0;
};

struct MapBox {
  double min_x = 0;
  double min_y = 0;
  double max_x = 0;
  double max_y = 0;
};

// A range of the path data: offsets [begin, end) into the value of the document's one `d`
// attribute. Each range starts with an absolute move, so the slice alone is a path.
struct PathRange {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

// Indices of <text> elements among the root <svg> element's children: `count` of them, from
// `first` on (the texts of one part always follow one another). Read it as a list of indices:
// `for (std::uint64_t i : state.texts)`, `texts.size()`, `texts[k]`.
struct TextIndices {
  std::uint64_t first = 0;
  std::uint64_t count = 0;

  class iterator {
   public:
    using value_type = std::uint64_t;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    explicit iterator(std::uint64_t index) : index_(index) {}
    std::uint64_t operator*() const { return index_; }
    iterator& operator++() {
      ++index_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const iterator&) const = default;

   private:
    std::uint64_t index_ = 0;
  };

  iterator begin() const { return iterator(first); }
  iterator end() const { return iterator(first + count); }
  std::uint64_t size() const { return count; }
  bool empty() const { return count == 0; }
  std::uint64_t operator[](std::uint64_t k) const { return first + k; }
  bool operator==(const TextIndices&) const = default;
};

// Coordinates, radii and boxes are in the document's own units (after its scale by 5).
struct MappedState {
  std::string name;
  std::uint64_t row = 0;     // 0-based, as in `states`
  std::uint64_t column = 0;  // 0-based, within its row
  MapPoint centre;
  double radius = 0;
  bool accepting = false;
  bool start = false;
  std::optional<Span> span;  // the name's string in the input
  PathRange path;
  TextIndices texts;  // its <text> elements
};

enum class TransitionType { Straight, Arc, SelfArc };

// A straight arrow's or an arc's two ends.
struct ArrowEnds {
  std::string from;
  std::string to;
};

// A self-loop's one state.
struct LoopState {
  std::string state;
};

struct MappedTransition {
  std::uint64_t index = 0;  // in document order, as in `transitions`
  TransitionType type = TransitionType::Straight;
  // ArrowEnds for a straight arrow or an arc, LoopState for a self-loop.
  std::variant<ArrowEnds, LoopState> ends;
  std::string label;
  std::optional<Span> span;  // the transition's object (or array) in the input
  PathRange path;
  TextIndices texts;
  MapBox extent;  // what it draws, its label included
};

struct MappedStart {
  std::string state;
  std::optional<Span> span;  // the start member's string
  PathRange path;
  TextIndices texts;
};

// One <text> element of the document: where it is anchored, how it is turned and the box its
// text is estimated to cover (see docs/ for the estimate and its error).
struct MappedText {
  std::uint64_t index = 0;  // among the root <svg> element's children
  MapPoint anchor;
  double rotation = 0;  // degrees, as the document writes it
  MapBox box;
};

struct ViewBox {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// The grid the states stand on: the centre of the cell at row 0, column 0, the distance between
// the centres of neighbouring cells (across and down) and a state's radius, so that a point of
// the document maps to a cell without the layout's constants.
struct MapGrid {
  MapPoint origin;
  double pitch = 0;
  double radius = 0;
};

struct DrawingMap {
  std::vector<MappedState> states;            // in grid order, row by row
  std::vector<MappedTransition> transitions;  // in document order
  MappedStart start;
  std::vector<MappedText> texts;  // every <text> element, in document order
  ViewBox view_box;
  MapBox extent;  // everything drawn: arcs, loops and labels included
  MapGrid grid;
};

enum class WarningKind {
  NameOverflow,            // "name-overflow": a name wider than its circle
  LabelOverLoop,           // "label-over-loop": a self-loop label much wider than its loop
  LabelOverlap,            // "label-overlap": two labels, or a label and a circle, overlap
  Clipped,                 // "clipped": something drawn lies outside the view box
  ThroughState,            // "through-state": an arrow or arc passes through another state
  OverlappingTransitions,  // "overlapping-transitions": transitions on the same path
  DuplicateName,           // "duplicate-name": two cells hold the same name
  Unreachable,             // "unreachable": no path from the start reaches the state
  UnknownAccept,           // "unknown-accept": a name in accept that no cell holds
  UnknownMember,           // "unknown-member": a member that quillmap does not read
};

// The kind's stable name: "name-overflow", "label-over-loop", ...
std::string_view warning_kind_name(WarningKind kind) noexcept;

// A change of the input: the bytes [begin, end) give way to `text`, which is JSON as the
// input writes it (a name keeps its escapes as written).
struct TextEdit {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  std::string text;
  bool operator==(const TextEdit&) const = default;
};

// One way to cure a warning: a short title ("Take the other sweep") and the edits that make
// it, in increasing order and never overlapping. Applied together, they give a machine that,
// inspected with the same options, no longer has the warning and has no warning it did not
// have before.
struct Fix {
  std::string title;
  std::vector<TextEdit> edits;
  bool operator==(const Fix&) const = default;
};

struct Warning {
  WarningKind kind = WarningKind::NameOverflow;
  std::string message;  // what is wrong and what to change
  std::optional<Span> span;
  std::vector<std::uint64_t> states;       // indices into the map's states
  std::vector<std::uint64_t> transitions;  // indices into the map's transitions
  std::vector<Fix> fixes = {};             // the fixes that work, the best first
};

// ---- Running the machine: a word in, the verdict and the states it went through ----
//
// A label is a set of symbols, separated by commas, white space around each ignored (and a run
// of it inside one read as one space): `a,b`, `0, 2`, `coin`. `ε`, `λ` and a label with no
// symbol at all are moves without input. The machine's alphabet is every symbol of its labels.
// A run starts in the start state and the states its moves without input reach; each symbol
// then takes every transition reading it from every state the run is in, and again the moves
// without input from where they lead. A state is an index into the map's `states`: a name in
// several cells is its last cell, the one transitions and the start arrow go to.

enum class Verdict {
  Accepted,  // "accepted": the word is read and an accepting state is among the states
  Rejected,  // "rejected": the word is read and no state the run is in accepts
  Stuck,     // "stuck": a symbol left no state to be in, and the run stopped there
};

// "accepted", "rejected" or "stuck".
std::string_view verdict_name(Verdict verdict) noexcept;

// One symbol read. States and transitions are indices, ascending.
struct RunStep {
  std::string symbol;
  std::vector<std::uint64_t> before;  // the states the symbol was read in
  std::vector<std::uint64_t> after;   // the states it led to, moves without input taken
  std::vector<std::uint64_t> taken;   // the transitions that read it
  std::vector<std::uint64_t> silent;  // the moves without input taken after them
};

// A transition that reads `symbol` from one of the states a run ended in.
struct NextMove {
  std::uint64_t transition = 0;
  std::string symbol;
};

struct MachineRun {
  Verdict verdict = Verdict::Rejected;
  std::vector<std::uint64_t> start;   // the start state and the states it moves to without input
  std::vector<std::uint64_t> silent;  // those moves
  std::uint64_t read = 0;             // the symbols read: all of the word's, unless stuck
  std::vector<RunStep> steps;         // the steps kept, as the options chose them
  std::uint64_t first_step = 0;       // the number of steps[0] among all the steps, from 0
  std::vector<std::uint64_t> active;  // the states at the end, empty when stuck
  // When asked for: the whole run as text, "start: p" and then a line a step ("2. b → p, r"),
  // a step that stays in the states it read its symbol in saying "the same states".
  std::string trace;
  // When asked for: what may be read next, by transition and then the alphabet's order.
  std::vector<NextMove> next;
};

// A word that cannot be read as the machine's symbols: `part` is no symbol of the alphabet.
struct WordError {
  std::string message;       // "`x` is not a symbol of this machine"
  std::string part;          // from where no symbol is written to the next space or comma
  std::uint64_t offset = 0;  // of `part`, in bytes into the word
};

struct RunOptions {
  // Whether the steps are kept; without them a run takes memory for the states alone.
  bool steps = true;
  // Which steps are kept: at most `step_count` from the one numbered `first_step` (from 0), or
  // with `from_end` the last `step_count` read. The run reads the whole word either way, so a
  // window of steps shows any place of a long word in memory bounded by the window.
  std::uint64_t first_step = 0;
  std::uint64_t step_count = UINT64_MAX;
  bool from_end = false;
  bool trace = false;  // whether MachineRun::trace is written
  bool next = false;   // whether MachineRun::next is listed
};

// The run, or why the word could not be read, or why the machine could not (the failure
// render_machine gives).
using RunResult = std::variant<MachineRun, WordError, Failure>;

// ---- What kind of machine it is ----

// A state from which one symbol leads to more than one state, or which moves without input
// (`symbol` then empty), and the transitions that do.
struct Nondeterminism {
  std::uint64_t state = 0;
  std::string symbol;
  std::vector<std::uint64_t> transitions;
};

// A state with no transition for some symbols of the alphabet.
struct MissingSymbols {
  std::uint64_t state = 0;
  // In the alphabet's order: the first 16 of them, so that the analysis grows with the machine
  // and not with its states times its alphabet; `count` says how many there are.
  std::vector<std::string> symbols;
  std::uint64_t count = 0;
};

struct Analysis {
  std::vector<std::string> alphabet;  // in the order the labels first name them
  bool deterministic = true;          // no state moves without input or on one symbol two ways
  std::vector<Nondeterminism> nondeterminism;  // by state, then by the alphabet's order
  bool complete = true;                        // every state has a transition for every symbol
  std::vector<MissingSymbols> missing;         // by state
};

// ---- The words the machine's file says it accepts and rejects (its "tests" member) ----

struct MachineTest {
  std::string word;
  Verdict expected = Verdict::Accepted;  // Accepted or Rejected: a stuck word is rejected
  std::optional<Span> span;              // the word's string
  // What the run gave, or why the word could not be read.
  Verdict verdict = Verdict::Accepted;
  std::optional<WordError> error;
  bool passed = false;
  std::string message;  // when it did not pass: `"111" is accepted, expected rejected`
};

// A part of "tests" that is not as the format has it (not an object, a word that is no string).
struct TestProblem {
  std::string message;
  std::optional<Span> span;
};

struct Inspection {
  std::string svg;  // byte for byte what render_machine gives
  DrawingMap map;
  std::vector<Warning> warnings;
  Analysis analysis;
  std::vector<MachineTest> tests;  // in the file's order, accepted and rejected as written
  std::vector<TestProblem> test_problems;
};

using InspectionResult = std::variant<Inspection, Failure>;

}  // namespace quillmap
