#include "platform.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace quillmap::platform {
namespace {

TEST(ErrorText, CarriesTheSystemDescriptionAndCode) {
  EXPECT_EQ(error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(error_text(EISDIR), "Is a directory (os error 21)");
  EXPECT_EQ(error_text(ENOSPC), "No space left on device (os error 28)");
}

TEST(OpenForReading, ReportsTheErrnoOfAMissingFile) {
  const OpenResult result = open_for_reading("/nonexistent/quillmap-missing.json");
  EXPECT_EQ(result.fd, -1);
  EXPECT_EQ(result.error, ENOENT);
}

// More than one call of the system may hand out at once, so a source that fills only part of
// the buffer, or the same bytes twice, shows.
TEST(RandomBytes, FillsTheWholeBufferAfreshEachTime) {
  std::array<unsigned char, 1000> first{};
  std::array<unsigned char, 1000> second{};
  ASSERT_TRUE(random_bytes(first.data(), first.size()));
  ASSERT_TRUE(random_bytes(second.data(), second.size()));
  EXPECT_NE(first, second);
  const auto nonzero = [](unsigned char byte) { return byte != 0; };
  EXPECT_TRUE(std::any_of(first.end() - 16, first.end(), nonzero));
  EXPECT_TRUE(std::any_of(second.end() - 16, second.end(), nonzero));
}

}  // namespace
}  // namespace quillmap::platform
