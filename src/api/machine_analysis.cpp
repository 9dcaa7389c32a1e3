// What kind of machine it is: deterministic or not, complete or not, and where not. These are
// facts about the machine, not faults: nothing here is a warning.
#include <algorithm>

#include "api/machine_run.hpp"

namespace quillmap::run {

namespace {

// A state missing many symbols names this many of them, and counts them all,
// so that the analysis grows with the machine and not with its states times its alphabet.
constexpr std::size_t kMostMissingNamed = 16;

std::vector<std::uint64_t> sorted_transitions(const Edge* first, const Edge* last) {
  std::vector<std::uint64_t> transitions;
  for (const Edge* edge = first; edge != last; ++edge) transitions.push_back(edge->transition);
  std::sort(transitions.begin(), transitions.end());
  transitions.erase(std::unique(transitions.begin(), transitions.end()), transitions.end());
  return transitions;
}

}  // namespace

Analysis analyse(const Model& model) {
  Analysis analysis;
  analysis.alphabet = model.alphabet;
  const auto alphabet_size = static_cast<std::uint32_t>(model.alphabet.size());
  for (std::uint32_t state = 0; state < model.state_count(); ++state) {
    if (!model.named[state]) continue;
    const Edge* const silent_first = model.silent.data() + model.silent_begin[state];
    const Edge* const silent_last = model.silent.data() + model.silent_begin[state + 1];
    if (silent_first != silent_last) {
      analysis.nondeterminism.push_back(
          Nondeterminism{state, {}, sorted_transitions(silent_first, silent_last)});
    }
    MissingSymbols missing{state, {}, 0};
    std::uint32_t expected = 0;  // the next symbol a complete state has edges for
    auto note_missing_up_to = [&](std::uint32_t symbol) {
      if (expected >= symbol) return;
      missing.count += symbol - expected;
      // Past the named ones the gap is only counted, not walked.
      for (; expected < symbol && missing.symbols.size() < kMostMissingNamed; ++expected) {
        missing.symbols.push_back(model.alphabet[expected]);
      }
      expected = symbol;
    };
    const Edge* const last = model.edges.data() + model.edge_begin[state + 1];
    for (const Edge* group = model.edges.data() + model.edge_begin[state]; group != last;) {
      const Edge* end = group;
      bool two_ways = false;
      for (; end != last && end->symbol == group->symbol; ++end) two_ways |= end->to != group->to;
      if (two_ways) {
        analysis.nondeterminism.push_back(
            Nondeterminism{state, model.alphabet[group->symbol], sorted_transitions(group, end)});
      }
      note_missing_up_to(group->symbol);
      expected = group->symbol + 1;
      group = end;
    }
    note_missing_up_to(alphabet_size);
    if (missing.count != 0) analysis.missing.push_back(std::move(missing));
  }
  analysis.deterministic = analysis.nondeterminism.empty();
  analysis.complete = analysis.missing.empty();
  return analysis;
}

}  // namespace quillmap::run
