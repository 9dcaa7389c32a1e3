#include "platform/output.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace quillmap {
namespace {

// A write primitive that takes at most `step` bytes a call, then fails or stalls as told.
struct FakeDevice {
  std::size_t step;
  std::size_t capacity;  // bytes it takes in all before it stops
  int error_when_full;   // 0: a full device takes nothing without an error
  std::string taken;
  int calls = 0;

  platform::WriteResult operator()(const char* data, std::size_t size) {
    ++calls;
    if (taken.size() >= capacity) return {0, error_when_full};
    std::size_t n = std::min({size, step, capacity - taken.size()});
    taken.append(data, n);
    return {n, 0};
  }
};

TEST(WriteAll, RepeatsShortWritesUntilEveryByteIsTaken) {
  const std::string data(10000, 'q');
  FakeDevice device{7, data.size(), 0, {}};
  EXPECT_EQ(write_all(data, std::ref(device)), std::nullopt);
  EXPECT_EQ(device.taken, data);
  EXPECT_EQ(device.calls, 1429);
}

TEST(WriteAll, AWriteThatTakesNothingEndsTheWriting) {
  FakeDevice device{3, 5, 0, {}};
  EXPECT_EQ(write_all("abcdefgh", std::ref(device)), "failed to write whole buffer");
  EXPECT_EQ(device.taken, "abcde");
}

TEST(WriteAll, ASystemErrorCarriesItsTextAndCode) {
  FakeDevice device{100, 2, ENOSPC, {}};
  // The system's own text for the code, whatever the system: it is tested with the seam.
  EXPECT_EQ(write_all("abcdefgh", std::ref(device)), platform::error_text(ENOSPC));
  EXPECT_TRUE(platform::error_text(ENOSPC).ends_with(" (os error 28)"));
  EXPECT_EQ(device.taken, "ab");
}

TEST(WriteAll, NothingToWriteCallsNothing) {
  FakeDevice device{1, 0, EIO, {}};
  EXPECT_EQ(write_all("", std::ref(device)), std::nullopt);
  EXPECT_EQ(device.calls, 0);
}

}  // namespace
}  // namespace quillmap
