// The phases of one run on generated machines of 10^4 and 10^5 states, each on its own,
// and the whole run in-process (reading the file, drawing, rendering, writing the file).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <quillmap/quillmap.hpp>
#include <string>
#include <utility>
#include <variant>

#include "api/drawing.hpp"
#include "diagram/document.hpp"
#include "format/byte_source.hpp"
#include "format/machine_reader.hpp"
#include "machine_generator.hpp"
#include "run.hpp"

namespace {

using namespace quillmap;

const std::string& specification_text(std::size_t states) {
  static std::map<std::size_t, std::string> texts;
  std::string& text = texts[states];
  if (text.empty()) text = bench::generate_machine(states, 1).specification;
  return text;
}

format::StateMachine parsed(const std::string& text) {
  format::MemorySource source(text);
  format::SpecificationResult result = format::read_specification(source);
  if (!std::holds_alternative<format::StateMachine>(result)) std::abort();
  return std::move(std::get<format::StateMachine>(result));
}

void BM_ReadGeneratedMachine(benchmark::State& state) {
  const std::string& text = specification_text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    format::MemorySource source(text);
    format::SpecificationResult result = format::read_specification(source);
    benchmark::DoNotOptimize(&result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_ReadGeneratedMachine)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Reading, laying out the states and drawing the transitions: everything before the render.
void BM_ReadAndDraw(benchmark::State& state) {
  const std::string& text = specification_text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    format::MemorySource source(text);
    format::StateMachine machine;
    diagram::Svg canvas(platform_system());
    if (draw_machine(source, machine, canvas)) std::abort();
    benchmark::DoNotOptimize(&canvas);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_ReadAndDraw)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Scaling and rendering the drawn canvas into the document text.
void BM_RenderDocument(benchmark::State& state) {
  const std::string& text = specification_text(static_cast<std::size_t>(state.range(0)));
  format::MemorySource source(text);
  format::StateMachine machine;
  diagram::Svg canvas(platform_system());
  if (draw_machine(source, machine, canvas)) std::abort();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // The run renders a canvas it uses up; each pass renders its own copy, made off the clock.
    state.PauseTiming();
    diagram::Svg copy = canvas;
    state.ResumeTiming();
    const std::string document = render_document(std::move(copy));
    bytes = document.size();
    benchmark::DoNotOptimize(document.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["document_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderDocument)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// From the machine's bytes in memory to the document text, as the WebAssembly package renders
// (bench/wasm_bench compares the two on the same machines).
void BM_RenderFromMemory(benchmark::State& state) {
  const std::string& text = specification_text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const Result result = render_machine(text);
    if (!std::holds_alternative<std::string>(result)) std::abort();
    benchmark::DoNotOptimize(std::get<std::string>(result).data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_RenderFromMemory)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

// The run as the process makes it, file to file; input throughput is reported.
void BM_WholeRun(benchmark::State& state) {
  const std::string& text = specification_text(static_cast<std::size_t>(state.range(0)));
  char input[] = "/tmp/quillmap_bench_XXXXXX";
  const int fd = mkstemp(input);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    std::abort();
  close(fd);
  const std::string output = std::string(input) + ".svg";
  std::string arguments[] = {"quillmap", "--input", input, "--output", output};
  char* argv[] = {arguments[0].data(), arguments[1].data(), arguments[2].data(),
                  arguments[3].data(), arguments[4].data(), nullptr};
  for (auto _ : state) {
    if (run(5, argv) != 0) std::abort();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
  std::remove(input);
  std::remove(output.c_str());
}
BENCHMARK(BM_WholeRun)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
