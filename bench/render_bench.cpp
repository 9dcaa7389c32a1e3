// Rendering a large diagram: 10^4 states on a 100 x 100 grid, each with a straight transition to
// its right-hand neighbour, an arc to the state below and a self-loop, alternating sweeps and
// positions.
#include <benchmark/benchmark.h>

#include <string>

#include "api/drawing.hpp"
#include "diagram/document.hpp"
#include "diagram/states.hpp"
#include "diagram/transitions.hpp"

namespace {

using namespace quillmap;

constexpr int kSide = 100;

std::string name_of(int row, int column) {
  return "s" + std::to_string(row) + "_" + std::to_string(column);
}

format::StateMachine large_machine() {
  format::StateMachine m;
  m.start = name_of(0, 0);
  m.states.resize(kSide);
  for (int i = 0; i < kSide; ++i) {
    for (int j = 0; j < kSide; ++j) {
      m.states[static_cast<std::size_t>(i)].emplace_back(name_of(i, j));
      if ((i + j) % 7 == 0) m.accept.insert(name_of(i, j));
      const bool even = (i + j) % 2 == 0;
      if (j + 1 < kSide)
        m.transitions.emplace_back(format::Straight{name_of(i, j), name_of(i, j + 1), "a"});
      if (i + 1 < kSide) {
        m.transitions.emplace_back(
            format::Arc{name_of(i, j), name_of(i + 1, j), "b<c",
                        even ? format::Sweep::Clockwise : format::Sweep::AntiClockwise});
      }
      m.transitions.emplace_back(format::SelfArc{
          name_of(i, j), "loop", even ? format::Position::Top : format::Position::Bottom});
    }
  }
  return m;
}

diagram::Svg drawn(const format::StateMachine& m) {
  diagram::Svg canvas(platform_system());
  const diagram::PositionTable positions = diagram::lay_out_states(m, canvas);
  if (diagram::draw_start_marker(m.start, positions, canvas)) std::abort();
  if (diagram::draw_transitions(m.transitions, positions, canvas)) std::abort();
  return diagram::scaled(canvas, 5, -8, -8);
}

void BM_RenderLargeCanvas(benchmark::State& state) {
  const format::StateMachine m = large_machine();
  const diagram::Svg canvas = drawn(m);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string document = diagram::render(canvas);
    bytes = document.size();
    benchmark::DoNotOptimize(document.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["document_bytes"] = static_cast<double>(bytes);
  state.counters["instructions"] = static_cast<double>(canvas.paths.size());
  state.counters["canvas_bytes"] =
      static_cast<double>(canvas.paths.stored_bytes() + canvas.texts.stored_bytes());
}
BENCHMARK(BM_RenderLargeCanvas)->Unit(benchmark::kMillisecond);

// Layout, transitions, scaling and rendering together, as one run does them.
void BM_DrawAndRenderLargeMachine(benchmark::State& state) {
  const format::StateMachine m = large_machine();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string document = diagram::render(drawn(m));
    bytes = document.size();
    benchmark::DoNotOptimize(document.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_DrawAndRenderLargeMachine)->Unit(benchmark::kMillisecond);

}  // namespace
