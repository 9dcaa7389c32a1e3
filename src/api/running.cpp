#include <algorithm>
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

MachineRun run_symbols(const Model& model, std::span<const std::uint32_t> symbols,
                       bool keep_steps) {
  MachineRun run;
  StateSet set(model.state_count());
  std::vector<std::uint32_t> states;
  set.next_round();
  set.add(model.start);
  states.push_back(model.start);
  close(model, set, states, &run.silent);
  run.start = wide(states);

  std::vector<std::uint32_t> next;
  for (const std::uint32_t symbol : symbols) {
    if (states.empty()) break;
    RunStep* step = nullptr;
    if (keep_steps) {
      step = &run.steps.emplace_back();
      step->symbol = model.alphabet[symbol];
      step->before = wide(states);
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
      step->after = wide(next);
    }
    std::swap(states, next);
    ++run.read;
  }
  run.verdict = verdict_of(model, states);
  run.active = wide(states);
  return run;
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
    test.verdict = run_symbols(model, std::get<std::vector<std::uint32_t>>(read), false).verdict;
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
    return run::run_symbols(model, std::get<std::vector<std::uint32_t>>(read), options.steps);
  } catch (const std::bad_alloc&) {
    return make_failure(FailureKind::OutOfMemory, "Out of memory");
  }
}

}  // namespace quillmap
