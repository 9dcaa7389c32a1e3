#include "api/machine_run.hpp"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <variant>

namespace quillmap::run {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The names a label gives a move without input.
bool is_silent_symbol(std::string_view symbol) {
  return symbol == "\xce\xb5" || symbol == "\xce\xbb";  // ε, λ
}

// A part of a label with white space trimmed and each run inside it one space, as the picture
// shows it.
std::string trimmed(std::string_view part) {
  std::string symbol;
  bool space = false;
  for (const char c : part) {
    if (is_space(c)) {
      space = !symbol.empty();
      continue;
    }
    if (space) symbol += ' ';
    space = false;
    symbol += c;
  }
  return symbol;
}

}  // namespace

LabelSymbols label_symbols(std::string_view label) {
  LabelSymbols read;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t comma = std::min(label.find(',', begin), label.size());
    std::string symbol = trimmed(label.substr(begin, comma - begin));
    if (is_silent_symbol(symbol)) {
      read.silent = true;
    } else if (!symbol.empty() &&
               std::find(read.symbols.begin(), read.symbols.end(), symbol) == read.symbols.end()) {
      read.symbols.push_back(std::move(symbol));
    }
    if (comma == label.size()) break;
    begin = comma + 1;
  }
  // A label with no symbol at all (empty, white space, commas) is a move without input.
  if (read.symbols.empty()) read.silent = true;
  return read;
}

namespace {

// Edges gathered by state into [begin[k], begin[k + 1]), each state's sorted by symbol and
// transition.
void by_state(std::vector<std::pair<std::uint32_t, Edge>>& gathered, std::size_t states,
              std::vector<std::uint32_t>& begin, std::vector<Edge>& edges) {
  std::sort(gathered.begin(), gathered.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    if (a.second.symbol != b.second.symbol) return a.second.symbol < b.second.symbol;
    return a.second.transition < b.second.transition;
  });
  begin.assign(states + 1, 0);
  edges.clear();
  edges.reserve(gathered.size());
  for (const auto& [from, edge] : gathered) {
    ++begin[from + 1];
    edges.push_back(edge);
  }
  for (std::size_t k = 0; k < states; ++k) begin[k + 1] += begin[k];
}

}  // namespace

std::vector<std::string_view> state_names(const format::StateMachine& machine) {
  std::vector<std::string_view> names;
  names.reserve(machine.named_cell_count);
  for (const format::NameIndex cell : machine.cells) {
    if (cell != format::kNoName) names.push_back(machine.name(cell));
  }
  return names;
}

Model build_model(const format::StateMachine& machine) {
  Model model;
  // Each named cell is a state of the run; a name's last cell is the one its transitions reach.
  std::vector<std::uint32_t> state_of(machine.names.size(), 0);
  for (const format::NameIndex cell : machine.cells) {
    if (cell == format::kNoName) continue;
    const auto k = static_cast<std::uint32_t>(model.accepting.size());
    model.accepting.push_back(machine.is_accepting(cell));
    model.named.push_back(false);
    state_of[cell] = k;
  }
  for (std::size_t n = 0; n < state_of.size(); ++n) {
    if (machine.is_state(static_cast<format::NameIndex>(n))) model.named[state_of[n]] = true;
  }
  model.start = state_of[machine.start];

  std::unordered_map<std::string, std::uint32_t> symbols;
  std::vector<std::pair<std::uint32_t, Edge>> reading;
  std::vector<std::pair<std::uint32_t, Edge>> silent;
  for (std::size_t i = 0; i < machine.transitions.size(); ++i) {
    const format::Transition& transition = machine.transitions[i];
    const std::uint32_t from = state_of[transition.from];
    const std::uint32_t to = state_of[transition.to];
    const auto index = static_cast<std::uint32_t>(i);
    LabelSymbols label = label_symbols(transition.label);
    if (label.silent) silent.push_back({from, Edge{0, to, index}});
    for (std::string& symbol : label.symbols) {
      const auto next = static_cast<std::uint32_t>(model.alphabet.size());
      auto [at, inserted] = symbols.try_emplace(symbol, next);
      if (inserted) model.alphabet.push_back(std::move(symbol));
      reading.push_back({from, Edge{at->second, to, index}});
    }
  }
  // The views keep to the alphabet's strings, which stay where they are from here on.
  model.symbol_of.reserve(model.alphabet.size());
  for (std::size_t s = 0; s < model.alphabet.size(); ++s) {
    const std::string& symbol = model.alphabet[s];
    model.symbol_of.emplace(symbol, static_cast<std::uint32_t>(s));
    model.lengths.push_back(symbol.size());
  }
  std::sort(model.lengths.begin(), model.lengths.end(), std::greater<>());
  model.lengths.erase(std::unique(model.lengths.begin(), model.lengths.end()), model.lengths.end());

  by_state(reading, model.state_count(), model.edge_begin, model.edges);
  by_state(silent, model.state_count(), model.silent_begin, model.silent);
  return model;
}

}  // namespace quillmap::run
