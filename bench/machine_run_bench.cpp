// A run's time in the word's length and in the states the run is in: n states all active from
// the start (a chain of moves without input), each with a loop on `a,b`, run on words of m
// symbols, the steps not kept. Time per symbol and state should stay flat across both.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <quillmap/quillmap.hpp>
#include <string>
#include <variant>

namespace {

std::string active_machine(std::int64_t states) {
  std::string json = R"({"states": [[)";
  for (std::int64_t k = 0; k < states; ++k)
    json += (k == 0 ? "\"q" : ", \"q") + std::to_string(k) + "\"";
  json += R"(]], "accept": ["q0"], "start": "q0", "transitions": [)";
  for (std::int64_t k = 0; k < states; ++k) {
    if (k != 0) json += ", ";
    json += R"(["self-arc", "q)" + std::to_string(k) + R"(", "a,b", "top"])";
    if (k + 1 < states) {
      json += R"(, ["straight", "q)" + std::to_string(k) + R"(", "q)" + std::to_string(k + 1) +
              R"(", "ε"])";
    }
  }
  return json + "]}";
}

void BM_RunWord(benchmark::State& state) {
  const std::int64_t symbols = state.range(0);
  const std::int64_t states = state.range(1);
  const std::string json = active_machine(states);
  std::string word;
  for (std::int64_t i = 0; i < symbols; ++i) word += i % 2 == 0 ? "a" : "b";
  for (auto _ : state) {
    const quillmap::RunResult run = quillmap::run_machine(json, word, quillmap::RunOptions{false});
    const auto* ran = std::get_if<quillmap::MachineRun>(&run);
    if (ran == nullptr || ran->active.size() != static_cast<std::size_t>(states)) std::abort();
    benchmark::DoNotOptimize(ran->verdict);
  }
  state.counters["ns_per_symbol_state"] = benchmark::Counter(
      static_cast<double>(symbols * states) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_RunWord)
    ->ArgsProduct({{10'000, 100'000}, {100, 1'000}})
    ->Args({100'000, 2'000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
