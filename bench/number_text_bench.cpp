// Cost of one number's text, for the values a document is made of: coordinates after the
// final scaling (mostly whole or with a short fraction, some with every digit) and label
// rotations (whole angles and centres, and the full digits of arc labels).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "text/number_text.hpp"

namespace {

using namespace quillmap::text;

std::vector<double> coordinates() {
  std::vector<double> values;
  std::uint64_t x = 12345;
  for (int i = 0; i < 4096; ++i) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    const double whole = static_cast<double>((x >> 33) % 20000) - 200;
    switch (i % 4) {
      case 0:
        values.push_back(whole);
        break;
      case 1:
        values.push_back(whole + 0.5);
        break;
      case 2:
        values.push_back(whole * 5 + 45 * std::cos(static_cast<double>(i)));
        break;
      default:
        values.push_back(-std::sin(static_cast<double>(i)) * 10);
        break;
    }
  }
  return values;
}

std::vector<double> whole_rotations() {
  std::vector<double> values;
  for (int i = 0; i < 4096; ++i) values.push_back(static_cast<double>((i * 37) % 5000 - 90));
  return values;
}

std::vector<double> arc_rotations() {
  std::vector<double> values;
  for (int i = 0; i < 4096; ++i) values.push_back(std::atan2(i % 7 - 3, i % 5 + 1) * 180 / M_PI);
  return values;
}

template <char* (*Write)(char*, double)>
void write_each(benchmark::State& state, const std::vector<double>& values) {
  char buffer[kNumberTextCapacity];
  for (auto _ : state) {
    for (const double value : values) {
      benchmark::DoNotOptimize(Write(buffer, value));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}

void BM_TwoDecimals(benchmark::State& state) {
  write_each<write_two_decimals>(state, coordinates());
}
void BM_TwoDecimalsToChars(benchmark::State& state) {
  write_each<write_two_decimals_reference>(state, coordinates());
}
// Values never written before, so every number is worked out and none is a remembered text.
void BM_TwoDecimalsUnseen(benchmark::State& state) {
  char buffer[kNumberTextCapacity];
  double value = 0.001;
  for (auto _ : state) {
    benchmark::DoNotOptimize(write_two_decimals(buffer, value));
    benchmark::ClobberMemory();
    value += 1.0000001;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_ShortestWhole(benchmark::State& state) {
  write_each<write_shortest>(state, whole_rotations());
}
void BM_ShortestWholeToChars(benchmark::State& state) {
  write_each<write_shortest_reference>(state, whole_rotations());
}
void BM_ShortestArcAngle(benchmark::State& state) {
  write_each<write_shortest>(state, arc_rotations());
}

void BM_AppendTwoDecimals(benchmark::State& state) {
  const std::vector<double> values = coordinates();
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (const double value : values) append_two_decimals(out, value);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}

BENCHMARK(BM_TwoDecimals);
BENCHMARK(BM_TwoDecimalsToChars);
BENCHMARK(BM_TwoDecimalsUnseen);
BENCHMARK(BM_ShortestWhole);
BENCHMARK(BM_ShortestWholeToChars);
BENCHMARK(BM_ShortestArcAngle);
BENCHMARK(BM_AppendTwoDecimals);

}  // namespace
