// Throughput of the specification reader over a large machine held in memory.
#include <benchmark/benchmark.h>

#include <string>
#include <variant>

#include "format/byte_source.hpp"
#include "format/machine_reader.hpp"

namespace {

// A grid of uniquely named states and one transition per line, in the object form, cycling
// through straight arrows, arcs and self-arcs; about 12 MB.
std::string generated_specification() {
  constexpr int side = 400;
  auto name = [](int row, int column) {
    return "s" + std::to_string(row) + "_" + std::to_string(column);
  };
  std::string text = "{\n  \"states\": [\n";
  for (int row = 0; row < side; ++row) {
    text += "    [";
    for (int column = 0; column < side; ++column) {
      if (column != 0) text += ", ";
      text += (row + column) % 7 == 3 ? "null" : "\"" + name(row, column) + "\"";
    }
    text += row + 1 < side ? "],\n" : "]\n";
  }
  text +=
      "  ],\n  \"accept\": [\"s0_0\", \"s1_1\"],\n  \"start\": \"s0_0\",\n  \"transitions\": [\n";
  int count = 0;
  for (int row = 0; row < side; ++row) {
    for (int column = 0; column + 1 < side; ++column, ++count) {
      const std::string from = name(row, column);
      const std::string to = name(row, column + 1);
      text += count == 0 ? "    " : ",\n    ";
      switch (count % 3) {
        case 0:
          text += "{\"type\": \"straight\", \"from\": \"" + from + "\", \"to\": \"" + to +
                  "\", \"label\": \"step " + std::to_string(count) + "\"}";
          break;
        case 1:
          text += "{\"type\": \"arc\", \"from\": \"" + to + "\", \"to\": \"" + from +
                  "\", \"label\": \"back\", \"sweep\": \"clockwise\"}";
          break;
        default:
          text += "{\"type\": \"self-arc\", \"state\": \"" + from +
                  "\", \"label\": \"loop \\u00e9\", \"position\": {\"bottom\": null}}";
      }
    }
  }
  text += "\n  ]\n}\n";
  return text;
}

void BM_ReadSpecification(benchmark::State& state) {
  const std::string text = generated_specification();
  for (auto _ : state) {
    quillmap::format::MemorySource source(text);
    auto result = quillmap::format::read_specification(source);
    if (!std::holds_alternative<quillmap::format::StateMachine>(result)) {
      state.SkipWithError(std::get<quillmap::format::SpecificationError>(result).text().c_str());
      break;
    }
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.counters["input_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadSpecification)->Unit(benchmark::kMillisecond);

}  // namespace
