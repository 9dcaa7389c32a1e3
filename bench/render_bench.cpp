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
  format::MachineBuilder m(platform_system());
  for (int i = 0; i < kSide; ++i) {
    for (int j = 0; j < kSide; ++j) {
      const format::NameIndex name = m.name(name_of(i, j));
      m.cell(name);
      if ((i + j) % 7 == 0) m.accept(name);
    }
    m.end_row();
  }
  m.start(m.name(name_of(0, 0)));
  const auto add = [&](format::Variant variant, int i, int j, int k, int l, std::string_view label,
                       bool even) {
    format::Transition& t = m.transition(variant);
    t.from = m.name(name_of(i, j), true);
    t.to = m.name(name_of(k, l), true);
    t.label = m.keep(label);
    t.turn = even ? 1 : 0;                                           // clockwise, or the bottom
    if (variant == format::Variant::SelfArc) t.turn = even ? 0 : 1;  // the top, or the bottom
  };
  for (int i = 0; i < kSide; ++i) {
    for (int j = 0; j < kSide; ++j) {
      const bool even = (i + j) % 2 == 0;
      if (j + 1 < kSide) add(format::Variant::Straight, i, j, i, j + 1, "a", even);
      if (i + 1 < kSide) add(format::Variant::Arc, i, j, i + 1, j, "b<c", even);
      add(format::Variant::SelfArc, i, j, i, j, "loop", even);
    }
  }
  return m.finish();
}

diagram::Svg drawn(const format::StateMachine& m) {
  diagram::Svg canvas(platform_system());
  diagram::lay_out_states(m, canvas);
  if (diagram::draw_start_marker(m, canvas)) std::abort();
  if (diagram::draw_transitions(m, canvas)) std::abort();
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
