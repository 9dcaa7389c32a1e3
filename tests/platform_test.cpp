#include "platform/platform.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>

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

// A block starts at a multiple of its alignment, holds zeroed memory to the end of its rounded
// size and nothing of the mapping it was cut from beyond that; once released, none of it is
// mapped. mincore fails with ENOMEM on any page that is not mapped.
TEST(MapBlock, GivesAnAlignedZeroedBlockTrimmedToItsSize) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t huge = std::size_t{2} << 20;
  struct Case {
    std::size_t size, alignment, rounded;
  };
  const Case cases[] = {
      {0, page, page},        {1, page, page},
      {page, page, page},     {page + 1, page, 2 * page},
      {huge - 1, huge, huge}, {huge + page, huge, 2 * huge},
  };
  unsigned char residency = 0;
  for (const Case& c : cases) {
    auto* block = static_cast<unsigned char*>(map_block(c.size, c.alignment));
    ASSERT_NE(block, nullptr) << c.size;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % c.alignment, 0u) << c.size;
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[c.rounded - 1], 0);
    block[c.rounded - 1] = 1;
    EXPECT_EQ(::mincore(block + c.rounded - page, page, &residency), 0) << c.size;
    // The mapping was one alignment longer than the block, so its tail lies just past the end.
    EXPECT_EQ(::mincore(block + c.rounded, page, &residency), -1) << c.size;
    EXPECT_EQ(errno, ENOMEM) << c.size;
    release_block(block, c.size, c.alignment);
    EXPECT_EQ(::mincore(block, page, &residency), -1) << c.size;
  }
}

TEST(MapBlock, RefusesSizesThatCannotBeHadInsteadOfWrappingRound) {
  const std::size_t huge = std::size_t{2} << 20;
  const std::size_t largest = std::numeric_limits<std::size_t>::max();
  for (const std::size_t size : {largest, largest - huge, largest - 2 * huge, largest / 2}) {
    EXPECT_EQ(map_block(size, huge), nullptr) << size;
  }
}

}  // namespace
}  // namespace quillmap::platform
