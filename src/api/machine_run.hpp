// A machine as a run reads it: its states (the map's named cells), its alphabet, and for each
// state the transitions leaving it by symbol and those without input. Built once from the
// machine read, then shared by the runs, the analysis and the file's tests.
#pragma once

#include <cstdint>
#include <quillmap/vocabulary.hpp>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "format/state_machine.hpp"

namespace quillmap::run {

// A label's symbols, each once in the order written, and whether it also moves without input.
struct LabelSymbols {
  std::vector<std::string> symbols;
  bool silent = false;
};

LabelSymbols label_symbols(std::string_view label);

struct Edge {
  std::uint32_t symbol = 0;  // unused for a move without input
  std::uint32_t to = 0;
  std::uint32_t transition = 0;
};

struct Model {
  std::vector<std::string> alphabet;  // by symbol, in the order the labels first name them
  // The alphabet's symbols by their text, and their lengths in bytes, longest first.
  std::unordered_map<std::string_view, std::uint32_t> symbol_of;
  std::vector<std::size_t> lengths;

  std::vector<bool> accepting;  // by state
  std::vector<bool> named;      // whether the state is its name's (the last cell holding it)
  std::uint32_t start = 0;
  // The edges leaving each state, [begin[k], begin[k + 1]): by symbol, then by transition.
  std::vector<std::uint32_t> edge_begin;
  std::vector<Edge> edges;
  std::vector<std::uint32_t> silent_begin;
  std::vector<Edge> silent;

  std::size_t state_count() const { return accepting.size(); }
  Model() = default;
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;
  Model(Model&&) = default;
  Model& operator=(Model&&) = default;
};

// The machine's model; every name it uses must be in its grid (the drawing has tested that).
Model build_model(const format::StateMachine& machine);

// The word as symbols of the model's alphabet, or the part of it that is none.
std::variant<std::vector<std::uint32_t>, WordError> read_word(const Model& model,
                                                              std::string_view word);

// The states' names by index (a run's trace names them).
std::vector<std::string_view> state_names(const format::StateMachine& machine);

// The run on `symbols`, keeping what `options` ask for; `names` are needed for the trace alone.
MachineRun run_symbols(const Model& model, std::span<const std::uint32_t> symbols,
                       const RunOptions& options, std::span<const std::string_view> names = {});

Analysis analyse(const Model& model);

// Runs each test of the file and says whether it passed.
void run_tests(const Model& model, std::vector<MachineTest>& tests);

}  // namespace quillmap::run
