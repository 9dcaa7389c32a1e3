// The position table alone on ordinary names: laying out n states (s0, s1, ...) and looking
// each up twice, as from and as to of a transition to its right neighbour.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "api/drawing.hpp"
#include "diagram/position_table.hpp"

namespace {

using quillmap::diagram::PositionTable;

void BM_PositionTable(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) names.push_back(std::string(1, 's') += std::to_string(i));
  for (auto _ : state) {
    PositionTable table(quillmap::platform_system());
    table.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      table.insert_or_assign(names[i], {static_cast<double>(i), 0});
    }
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
      sum += table.at(names[i]).x + table.at(names[(i + 1) % count]).x;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(count) * state.iterations());
}
BENCHMARK(BM_PositionTable)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
