// Checks the fast number writers against the general formatter, value by value, over
// several hundred million doubles chosen where a hand-written formatter goes wrong:
// every bit pattern, the drawing range, exact ties and their neighbours, the edges of the
// integral paths, subnormals and both zeros. Each value is written twice, the second time
// from the texts the writers remember.
//
//   quillmap_number_proof [millions per family, default 40] [threads]
//
// Prints one line per family and exits with status 1 at the first family with a mismatch.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "text/number_text.hpp"

namespace {

using quillmap::text::kNumberTextCapacity;

std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

double from_bits(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double uniform01(std::uint64_t r) {
  return static_cast<double>(r >> 11) * 0x1p-53;
}

// A family maps a sample index to a value; the same index always gives the same value.
struct Family {
  const char* name;
  double (*value)(std::uint64_t index);
};

const Family kFamilies[] = {
    {"random bit patterns", [](std::uint64_t i) { return from_bits(mix(i)); }},
    {"drawing range, uniform in [-1e6, 1e6]",
     [](std::uint64_t i) { return (uniform01(mix(i)) * 2 - 1) * 1e6; }},
    {"drawing range, every magnitude from 2^-30 to 2^40",
     [](std::uint64_t i) {
       const std::uint64_t r = mix(i);
       const double significand = 1 + uniform01(r);
       const int exponent = static_cast<int>((r & 0x7f) % 71) - 30;
       return std::ldexp((r & 0x80) ? -significand : significand, exponent);
     }},
    {"exact ties k/8 (k odd) and both neighbours",
     [](std::uint64_t i) {
       const std::uint64_t r = mix(i / 3);
       // Small k one after the other, then k anywhere up to 2^55.
       const std::int64_t k = (i / 3) < (std::uint64_t{1} << 24)
                                  ? static_cast<std::int64_t>(i / 3) * 2 + 1
                                  : static_cast<std::int64_t>((r >> 9) | 1);
       const double tie = static_cast<double>((r & 1) ? -k : k) / 8;
       if (i % 3 == 0) return std::nextafter(tie, -INFINITY);
       if (i % 3 == 1) return tie;
       return std::nextafter(tie, INFINITY);
     }},
    {"nearest doubles to decimal ties n + 0.005 and their neighbours",
     [](std::uint64_t i) {
       const std::uint64_t r = mix(i / 3);
       const auto n = static_cast<double>(r >> 24);  // up to 2^40 hundredths
       const double near_tie = ((r & 1) ? -1 : 1) * (2 * n + 1) / 200;
       if (i % 3 == 0) return std::nextafter(near_tie, -INFINITY);
       if (i % 3 == 1) return near_tie;
       return std::nextafter(near_tie, INFINITY);
     }},
    {"consecutive doubles around 2^-8, 2^-7, 1, 2^52, 2^53, 2^63 and 2^64",
     [](std::uint64_t i) {
       const int edges[] = {52, 53, 63, 64, 0, -7, -8};
       const int edge = edges[i % 7];
       const std::int64_t step = static_cast<std::int64_t>(i / 14) - (std::int64_t{1} << 20);
       std::uint64_t bits;
       const double base = std::ldexp(1.0, edge);
       std::memcpy(&bits, &base, sizeof bits);
       bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(bits) + step);
       if ((i / 7) % 2) bits |= std::uint64_t{1} << 63;
       return from_bits(bits);
     }},
    {"whole numbers below 2^64 and below 2^53",
     [](std::uint64_t i) {
       const std::uint64_t r = mix(i);
       const double whole = (i % 2) ? static_cast<double>(r) : static_cast<double>(r >> 11);
       return (r & 1) ? -whole : whole;
     }},
    {"subnormals, the smallest normals and zeros",
     [](std::uint64_t i) {
       const std::uint64_t r = mix(i);
       std::uint64_t bits = (i % 4 == 0) ? (i / 4) : (r & ((std::uint64_t{1} << 53) - 1));
       if (i % 8 < 4) bits |= std::uint64_t{1} << 63;
       if (i < 2) bits = i << 63;  // 0 and -0
       return from_bits(bits);
     }},
};

struct Outcome {
  std::atomic<std::uint64_t> mismatches{0};
  std::mutex lock;
  std::vector<std::string> examples;
};

bool same_text(char* (*fast)(char*, double), char* (*reference)(char*, double), double value,
               std::string& difference) {
  char a[kNumberTextCapacity];
  char b[kNumberTextCapacity];
  char again[kNumberTextCapacity];
  // The second call finds the text the first one remembered.
  const std::size_t fast_size = static_cast<std::size_t>(fast(a, value) - a);
  const std::size_t again_size = static_cast<std::size_t>(fast(again, value) - again);
  const std::size_t reference_size = static_cast<std::size_t>(reference(b, value) - b);
  if (fast_size == reference_size && std::memcmp(a, b, fast_size) == 0 &&
      again_size == reference_size && std::memcmp(again, b, again_size) == 0) {
    return true;
  }
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  char head[64];
  std::snprintf(head, sizeof head, "bits 0x%016llx: ", static_cast<unsigned long long>(bits));
  difference = head + std::string(a, fast_size) + " instead of " + std::string(b, reference_size);
  return false;
}

void check_range(const Family& family, std::uint64_t begin, std::uint64_t end, Outcome& outcome) {
  using namespace quillmap::text;
  std::string difference;
  for (std::uint64_t i = begin; i < end; ++i) {
    const double value = family.value(i);
    const bool two = same_text(write_two_decimals, write_two_decimals_reference, value, difference);
    const bool shortest =
        two && same_text(write_shortest, write_shortest_reference, value, difference);
    if (two && shortest) continue;
    if (outcome.mismatches.fetch_add(1) < 5) {
      const std::lock_guard<std::mutex> guard(outcome.lock);
      outcome.examples.push_back((two ? "shortest, " : "two decimals, ") + difference);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t millions = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 40;
  unsigned threads = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10))
                              : std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;
  const std::uint64_t per_family = millions * 1'000'000;

  std::uint64_t total = 0;
  for (const Family& family : kFamilies) {
    Outcome outcome;
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
      const std::uint64_t begin = per_family * t / threads;
      const std::uint64_t end = per_family * (t + 1) / threads;
      workers.emplace_back([&, begin, end] { check_range(family, begin, end, outcome); });
    }
    for (std::thread& worker : workers) worker.join();
    total += per_family;
    std::printf("%-70s %12llu values, %llu mismatches\n", family.name,
                static_cast<unsigned long long>(per_family),
                static_cast<unsigned long long>(outcome.mismatches.load()));
    for (const std::string& example : outcome.examples) std::printf("  %s\n", example.c_str());
    if (outcome.mismatches.load() != 0) return 1;
  }
  std::printf("all %llu values agree in both forms\n", static_cast<unsigned long long>(total));
  return 0;
}
