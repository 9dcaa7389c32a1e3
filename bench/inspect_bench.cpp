// An inspection against the render it is built on: inspect_machine draws as render_machine does
// and maps the drawing besides. Run beside BM_RenderFromMemory (run_bench.cpp) to compare:
//   quillmap_bench --benchmark_filter='(Render|Inspect)FromMemory/10000' --benchmark_repetitions=10

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <quillmap/quillmap.hpp>
#include <string>
#include <variant>

#include "machine_generator.hpp"

namespace {

void BM_InspectFromMemory(benchmark::State& state) {
  const std::string text =
      quillmap::bench::generate_machine(static_cast<std::size_t>(state.range(0)), 1).specification;
  for (auto _ : state) {
    const quillmap::InspectionResult result = quillmap::inspect_machine(text);
    if (!std::holds_alternative<quillmap::Inspection>(result)) std::abort();
    benchmark::DoNotOptimize(std::get<quillmap::Inspection>(result).map.states.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_InspectFromMemory)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
