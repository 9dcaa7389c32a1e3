#include "platform.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quillmap::platform
