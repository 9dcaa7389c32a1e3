#include <algorithm>
#include <charconv>
#include <new>
#include <quillmap/quillmap.hpp>
#include <utility>

#include "api/drawing.hpp"
#include "api/machine_run.hpp"
#include "text/control_escapes.hpp"

namespace quillmap {

std::string_view verdict_name(Verdict verdict) noexcept {
  switch (verdict) {
    case Verdict::Accepted:
      return "accepted";
    case Verdict::Rejected:
      return "rejected";
    case Verdict::Stuck:
      break;
  }
  return "stuck";
}

namespace run {

namespace {

// The states a run is in, each once: a mark per state says which round last added it, so that
// a round costs what it adds and not the machine's size.
class StateSet {
 public:
  explicit StateSet(std::size_t states) : marks_(states, 0) {}

  void next_round() { ++round_; }
  bool add(std::uint32_t state) {
    if (marks_[state] == round_) return false;
    marks_[state] = round_;
    return true;
  }

 private:
  std::vector<std::uint64_t> marks_;
  std::uint64_t round_ = 0;
};

// Adds to `states` (already marked in `set`) every state their moves without input reach,
// and sorts them; the moves followed go into `silent` when it is kept.
void close(const Model& model, StateSet& set, std::vector<std::uint32_t>& states,
           std::vector<std::uint64_t>* silent) {
  for (std::size_t i = 0; i < states.size(); ++i) {
    const std::uint32_t from = states[i];
    for (std::uint32_t e = model.silent_begin[from]; e < model.silent_begin[from + 1]; ++e) {
      const Edge& edge = model.silent[e];
      if (silent != nullptr) silent->push_back(edge.transition);
      if (set.add(edge.to)) states.push_back(edge.to);
    }
  }
  std::sort(states.begin(), states.end());
  if (silent != nullptr) std::sort(silent->begin(), silent->end());
}

std::vector<std::uint64_t> wide(const std::vector<std::uint32_t>& states) {
  return std::vector<std::uint64_t>(states.begin(), states.end());
}

Verdict verdict_of(const Model& model, const std::vector<std::uint32_t>& states) {
  if (states.empty()) return Verdict::Stuck;
  for (const std::uint32_t state : states) {
    if (model.accepting[state]) return Verdict::Accepted;
  }
  return Verdict::Rejected;
}

}  // namespace

namespace {

// The steps a run keeps: those of the window its options choose, read as the run goes.
class KeptSteps {
 public:
  KeptSteps(std::uint64_t first, std::uint64_t count) : first_(first), count_(count) {}

  // The step numbered `number` to fill in, or null when it is not kept.
  RunStep* at(std::uint64_t number) {
    if (number < first_ || number - first_ >= count_) return nullptr;
    return &steps_.emplace_back();
  }

  void hand_to(MachineRun& run) {
    run.first_step = first_;
    run.steps = std::move(steps_);
  }

 private:
  std::uint64_t first_;
  std::uint64_t count_;
  std::vector<RunStep> steps_;
};

void append_states(std::string& out, std::span<const std::uint64_t> states,
                   std::span<const std::string_view> names) {
  if (states.empty()) {
    out += "no state";
    return;
  }
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (i != 0) out += ", ";
    out += names[static_cast<std::size_t>(states[i])];
  }
}

void append_number(std::string& out, std::uint64_t number) {
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, number);
  out.append(digits, written.ptr);
}

// The trace's line for step `number` (from 0): a step that stays where it was says so.
void append_trace_line(std::string& out, std::uint64_t number, std::string_view symbol,
                       std::span<const std::uint32_t> before, std::span<const std::uint32_t> after,
                       std::span<const std::string_view> names) {
  append_number(out, number + 1);
  out += ". ";
  out += symbol;
  out += " \xe2\x86\x92 ";  // →
  if (std::equal(before.begin(), before.end(), after.begin(), after.end())) {
    out += "the same states";
  } else if (after.empty()) {
    out += "no state";
  } else {
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (i != 0) out += ", ";
      out += names[after[i]];
    }
  }
  out += '\n';
}

// What may be read from `states`: each transition leaving them on a symbol, with that symbol.
std::vector<NextMove> next_moves(const Model& model, const std::vector<std::uint32_t>& states) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> moves;  // transition, symbol
  for (const std::uint32_t from : states) {
    for (std::uint32_t e = model.edge_begin[from]; e < model.edge_begin[from + 1]; ++e) {
      moves.emplace_back(model.edges[e].transition, model.edges[e].symbol);
    }
  }
  std::sort(moves.begin(), moves.end());
  std::vector<NextMove> next;
  next.reserve(moves.size());
  for (const auto& [transition, symbol] : moves)
    next.push_back({transition, model.alphabet[symbol]});
  return next;
}

}  // namespace

namespace {

MachineRun run_window(const Model& model, std::span<const std::uint32_t> symbols,
                      const RunOptions& options, std::uint64_t first_kept,
                      std::span<const std::string_view> names) {
  MachineRun run;
  StateSet set(model.state_count());
  std::vector<std::uint32_t> states;
  set.next_round();
  set.add(model.start);
  states.push_back(model.start);
  close(model, set, states, &run.silent);
  run.start = wide(states);
  const bool trace = options.trace && !names.empty();
  if (trace) {
    run.trace += "start: ";
    append_states(run.trace, run.start, names);
    run.trace += '\n';
  }

  KeptSteps kept(first_kept, options.steps ? options.step_count : 0);
  std::vector<std::uint32_t> next;
  for (const std::uint32_t symbol : symbols) {
    if (states.empty()) break;
    RunStep* step = kept.at(run.read);
    if (step != nullptr) {
      step->symbol = model.alphabet[symbol];
      step->before.assign(states.begin(), states.end());
    }
    set.next_round();
    next.clear();
    for (const std::uint32_t from : states) {
      // Each state's edges are sorted by symbol, so those reading this one are found by halving.
      const Edge* const first = model.edges.data() + model.edge_begin[from];
      const Edge* const last = model.edges.data() + model.edge_begin[from + 1];
      const Edge* edge = std::lower_bound(
          first, last, symbol, [](const Edge& e, std::uint32_t s) { return e.symbol < s; });
      for (; edge != last && edge->symbol == symbol; ++edge) {
        if (step != nullptr) step->taken.push_back(edge->transition);
        if (set.add(edge->to)) next.push_back(edge->to);
      }
    }
    close(model, set, next, step != nullptr ? &step->silent : nullptr);
    if (step != nullptr) {
      std::sort(step->taken.begin(), step->taken.end());
      step->after.assign(next.begin(), next.end());
    }
    if (trace) append_trace_line(run.trace, run.read, model.alphabet[symbol], states, next, names);
    std::swap(states, next);
    ++run.read;
  }
  kept.hand_to(run);
  run.verdict = verdict_of(model, states);
  run.active = wide(states);
  if (options.next) run.next = next_moves(model, states);
  return run;
}

}  // namespace

MachineRun run_symbols(const Model& model, std::span<const std::uint32_t> symbols,
                       const RunOptions& options, std::span<const std::string_view> names) {
  if (!options.from_end) return run_window(model, symbols, options, options.first_step, names);
  // The last steps of the whole word, unless the run stops before its end: then it is made
  // again up to where it stopped, which costs at most as much as the first time.
  const auto last = [&](std::uint64_t length) {
    return length > options.step_count ? length - options.step_count : 0;
  };
  MachineRun run = run_window(model, symbols, options, last(symbols.size()), names);
  if (run.read == symbols.size() || !options.steps || options.step_count == 0) return run;
  return run_window(model, symbols.first(static_cast<std::size_t>(run.read)), options,
                    last(run.read), names);
}

namespace {

void quote(std::string& out, std::string_view word) {
  out += '"';
  text::append_escaping_controls_and_quotes(out, word);
  out += '"';
}

}  // namespace

void run_tests(const Model& model, std::vector<MachineTest>& tests) {
  for (MachineTest& test : tests) {
    auto read = read_word(model, test.word);
    test.message.clear();
    if (auto* error = std::get_if<WordError>(&read)) {
      test.verdict = Verdict::Stuck;
      test.passed = false;
      quote(test.message, test.word);
      test.message += ": ";
      test.message += error->message;
      test.error = std::move(*error);
      continue;
    }
    test.error.reset();
    test.verdict =
        run_symbols(model, std::get<std::vector<std::uint32_t>>(read), RunOptions{false}).verdict;
    // A word the machine is stuck on is not accepted: it counts as rejected.
    const bool accepted = test.verdict == Verdict::Accepted;
    test.passed = accepted == (test.expected == Verdict::Accepted);
    if (test.passed) continue;
    quote(test.message, test.word);
    test.message += " is ";
    test.message += verdict_name(test.verdict);
    test.message += ", expected ";
    test.message += verdict_name(test.expected);
  }
}

}  // namespace run

RunResult run_machine(std::string_view json, std::string_view word) noexcept {
  return run_machine(json, word, RunOptions{});
}

RunResult run_machine(std::string_view json, std::string_view word,
                      const RunOptions& options) noexcept {
  try {
    format::StateMachine machine;
    if (auto failure = read_machine(json, machine)) return std::move(*failure);
    const run::Model model = run::build_model(machine);
    auto read = run::read_word(model, word);
    if (auto* error = std::get_if<WordError>(&read)) return std::move(*error);
    std::vector<std::string_view> names;
    if (options.trace) names = run::state_names(machine);
    return run::run_symbols(model, std::get<std::vector<std::uint32_t>>(read), options, names);
  } catch (const std::bad_alloc&) {
    return make_failure(FailureKind::OutOfMemory, "Out of memory");
  }
}

}  // namespace quillmap
