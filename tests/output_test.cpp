#include "output.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace quillmap {
namespace {

// A write primitive that follows a script: each step takes up to `most` bytes, or fails with
// `error`; after the script it takes everything.
struct ScriptedWrites {
  struct Step {
    std::size_t most;
    int error;
  };
  std::vector<Step> script;
  std::string written;
  std::size_t calls = 0;

  platform::WriteResult operator()(const char* data, std::size_t size) {
    const Step step = calls < script.size() ? script[calls] : Step{size, 0};
    ++calls;
    if (step.error != 0) return {0, step.error};
    const std::size_t taken = step.most < size ? step.most : size;
    written.append(data, taken);
    return {taken, 0};
  }
};

TEST(WriteAll, RepeatsShortWritesAndStopsAtOneThatTakesNothingOrFails) {
  const std::string data = "<svg>0123456789</svg>";  // 21 bytes
  struct Case {
    const char* name;
    std::vector<ScriptedWrites::Step> script;
    std::optional<std::string> failure;
    std::string written;
    std::size_t calls;
  };
  const Case cases[] = {
      {"one write takes everything", {}, std::nullopt, data, 1},
      {"one byte at a time",
       std::vector<ScriptedWrites::Step>(21, {1, 0}), std::nullopt, data, 21},
      {"uneven pieces", {{5, 0}, {1, 0}, {9, 0}}, std::nullopt, data, 4},
      {"nothing taken at once", {{0, 0}}, "failed to write whole buffer", "", 1},
      {"nothing taken part-way", {{8, 0}, {0, 0}}, "failed to write whole buffer", "<svg>012", 2},
      {"a full device part-way", {{3, 0}, {0, ENOSPC}}, "No space left on device (os error 28)",
       "<sv", 2},
      {"a closed pipe", {{0, EPIPE}}, "Broken pipe (os error 32)", "", 1},
  };
  for (const Case& c : cases) {
    ScriptedWrites writes{c.script, {}, 0};
    EXPECT_EQ(write_all(data, std::ref(writes)), c.failure) << c.name;
    EXPECT_EQ(writes.written, c.written) << c.name;
    EXPECT_EQ(writes.calls, c.calls) << c.name;
  }
}

TEST(WriteAll, WritesNothingAndSucceedsForNoData) {
  ScriptedWrites writes{{{0, EIO}}, {}, 0};
  EXPECT_EQ(write_all("", std::ref(writes)), std::nullopt);
  EXPECT_EQ(writes.calls, 0u);
}

}  // namespace
}  // namespace quillmap
