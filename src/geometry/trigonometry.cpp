#include "geometry/trigonometry.hpp"

#include <cstdint>
#include <cstring>

namespace quillmap::geometry {

namespace {

struct Remembered {
  std::uint64_t bits;
  bool used;
  SineCosine result;
};

// 1024 angles (32 KiB, of which a small drawing touches a page or two): enough for the four
// angles of each of the several hundred directions that transitions reaching a dozen cells
// away take.
constexpr int kRememberedBits = 10;
thread_local Remembered remembered[1 << kRememberedBits];

[[gnu::noinline]] SineCosine compute_and_remember(Remembered& slot, std::uint64_t bits,
                                                  double angle) {
  const SineCosine result = correctly_rounded_sine_cosine(angle);
  slot = Remembered{bits, true, result};
  return result;
}

}  // namespace

SineCosine sine_cosine(double angle) {
  std::uint64_t bits;
  std::memcpy(&bits, &angle, sizeof bits);
  Remembered& slot = remembered[(bits * 0x9e3779b97f4a7c15ULL) >> (64 - kRememberedBits)];
  if (slot.used && slot.bits == bits) return slot.result;
  return compute_and_remember(slot, bits, angle);
}

}  // namespace quillmap::geometry
