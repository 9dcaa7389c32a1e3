// Runs under the limits of a hostile or failing machine: too little memory, a file-size limit,
// a full file system, a non-blocking standard output. Each must end in the run's own message
// and status, and an existing output file must keep its old content wherever it can.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/sanitizers.hpp"
#include "support/scratch_directory.hpp"

namespace quillmap::test {
namespace {

namespace fs = std::filesystem;

// The sanitizers reserve far more address space than the limits below allow.
constexpr const char* kSanitizedSkip =
    "address-space limits and the sanitizers do not mix: the dev and release builds run it "
    "(cmake --workflow --preset dev)";

// One row of `count` cells that all hold the empty name: a small input whose document is
// about 220 bytes a cell.
std::string row_of_empty_names(std::size_t count) {
  std::string text = R"({"states": [[)";
  for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "\"\"" : ",\"\"";
  text += R"(]], "accept": [], "start": "", "transitions": []})";
  return text;
}

// A grid of named states, each joined to its right neighbour by a straight arrow, to the one
// below by an arc, and to itself by a loop, so every drawing routine has its share of a run.
std::string grid_machine(int rows, int columns) {
  const auto name = [columns](int row, int column) {
    std::string quoted = "\"s";
    quoted += std::to_string(row * columns + column);
    quoted += '"';
    return quoted;
  };
  std::string text = R"({"states": [)";
  for (int r = 0; r < rows; ++r) {
    text += r == 0 ? "[" : ",[";
    for (int c = 0; c < columns; ++c) {
      if (c != 0) text += ',';
      text += name(r, c);
    }
    text += "]";
  }
  text += R"(], "accept": ["s0"], "start": "s0", "transitions": [)";
  bool first = true;
  const auto add = [&](const std::string& transition) {
    text += (first ? "" : ",") + transition;
    first = false;
  };
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      if (c + 1 < columns) {
        add(R"({"type":"straight","from":)" + name(r, c) + R"(,"to":)" + name(r, c + 1) +
            R"(,"label":"go"})");
      }
      if (r + 1 < rows) {
        add(R"({"type":"arc","from":)" + name(r, c) + R"(,"to":)" + name(r + 1, c) +
            R"(,"label":"down","sweep":"clockwise"})");
      }
      add(R"({"type":"self-arc","state":)" + name(r, c) + R"(,"label":"","position":"top"})");
    }
  }
  return text + "]}";
}

constexpr std::string_view kOldContent = "the diagram of yesterday, to be kept\n";

class Limits : public ScratchDirectory {
 protected:
  ProcessResult quillmap_limited(std::vector<std::string> arguments,
                                 std::vector<ResourceLimit> limits,
                                 OutputTarget stdout_target = OutputTarget::capture()) const {
    ProcessOptions options;
    options.arguments = std::move(arguments);
    options.limits = std::move(limits);
    options.stdout_target = std::move(stdout_target);
    return run_process(options);
  }
};

TEST_F(Limits, RunningOutOfMemoryIsAMessageAndLeavesEveryFileAlone) {
  if (kAddressSanitized) GTEST_SKIP() << kSanitizedSkip;
  // About 90 MB of document, against 48 MiB of address space.
  const std::string machine = row_of_empty_names(400'000);
  const std::string input = write_file("row.json", machine);
  const std::string output = write_file("out.svg", kOldContent);
  const std::vector<ResourceLimit> limits{{RLIMIT_AS, 48ul << 20}};

  const ProcessResult to_file = quillmap_limited({"-i", input, "-o", output}, limits);
  EXPECT_EQ(to_file.signal, 0);
  EXPECT_EQ(to_file.exit_status, 1);
  EXPECT_EQ(to_file.stderr_text, "Out of memory\n");
  EXPECT_EQ(read_file(output), kOldContent);

  const ProcessResult over_input = quillmap_limited({"-i", input, "-o", input}, limits);
  EXPECT_EQ(over_input.exit_status, 1);
  EXPECT_EQ(over_input.stderr_text, "Out of memory\n");
  EXPECT_TRUE(read_file(input) == machine);

  const std::string fresh = path("fresh.svg");
  const ProcessResult new_file = quillmap_limited({"-i", input, "-o", fresh}, limits);
  EXPECT_EQ(new_file.stderr_text, "Out of memory\n");
  EXPECT_FALSE(fs::exists(fresh));

  const ProcessResult to_stdout = quillmap_limited({"-i", input}, limits);
  EXPECT_EQ(to_stdout.exit_status, 1);
  EXPECT_EQ(to_stdout.stderr_text, "Out of memory\n");
  EXPECT_EQ(to_stdout.stdout_text, "");
}

// Wherever the memory runs out (reading, laying out, drawing, rendering), the run either
// writes the whole document or says so in its one line.
TEST_F(Limits, EveryMemoryLimitGivesTheDocumentOrTheMessage) {
  if (kAddressSanitized) GTEST_SKIP() << kSanitizedSkip;
  const std::string input = write_file("grid.json", grid_machine(60, 60));
  const ProcessResult unlimited = quillmap({"-i", input});
  ASSERT_EQ(unlimited.exit_status, 0);
  // The least address space in which the program starts at all: a static build needs less
  // than one that maps shared libraries.
  unsigned long least = 1;
  while (least < 256) {
    ProcessOptions version;
    version.arguments = {"--version"};
    version.limits = {{RLIMIT_AS, least << 20}};
    if (run_process(version).exit_status == 0) break;
    ++least;
  }
  int drawn = 0;
  int refused = 0;
  for (unsigned long mib = least; mib <= least + 40; mib += 2) {
    const std::string output = write_file("out.svg", kOldContent);
    const ProcessResult result =
        quillmap_limited({"-i", input, "-o", output}, {{RLIMIT_AS, mib << 20}});
    EXPECT_EQ(result.signal, 0) << mib << " MiB";
    if (result.exit_status == 0) {
      ++drawn;
      EXPECT_EQ(result.stderr_text, "") << mib << " MiB";
      EXPECT_TRUE(read_file(output) + "\n" == unlimited.stdout_text) << mib << " MiB";
    } else {
      ++refused;
      EXPECT_EQ(result.exit_status, 1) << mib << " MiB";
      EXPECT_EQ(result.stderr_text, "Out of memory\n") << mib << " MiB";
      EXPECT_EQ(read_file(output), kOldContent) << mib << " MiB";
    }
  }
  EXPECT_GT(refused, 0) << "no limit was small enough to matter";
  EXPECT_GT(drawn, 0) << "no limit was large enough to draw";
}

TEST_F(Limits, AFileSizeLimitIsAMessageAndKeepsTheOldFile) {
  // A document of about 250 KB against a limit of 100 KB, over an old file that is shorter
  // than the limit and over one that is already longer.
  const std::string input = write_file("grid.json", grid_machine(20, 20));
  const std::vector<ResourceLimit> limits{{RLIMIT_FSIZE, 100'000}};
  for (const std::size_t old_size : {50'000u, 300'000u}) {
    const std::string old_content(old_size, 'o');
    const std::string output = write_file("out.svg", old_content);
    const ProcessResult to_file = quillmap_limited({"-i", input, "-o", output}, limits);
    EXPECT_EQ(to_file.signal, 0) << "the limit must not kill the process";
    EXPECT_EQ(to_file.exit_status, 1);
    EXPECT_EQ(to_file.stderr_text, "Failed to write output file: File too large (os error 27)\n");
    EXPECT_TRUE(read_file(output) == old_content) << "an old file of " << old_size << " bytes";
  }

  const ProcessResult to_stdout =
      quillmap_limited({"-i", input}, limits, OutputTarget::file(path("stdout.svg")));
  EXPECT_EQ(to_stdout.signal, 0) << "the limit must not kill the process";
  EXPECT_EQ(to_stdout.exit_status, 1);
  EXPECT_EQ(to_stdout.stderr_text,
            "Failed to write to standard output: File too large (os error 27)\n");
}

// Writing over an existing file keeps the file itself: its inode, its mode and its links,
// so that links, and programs that hold the file open, see the new document.
TEST_F(Limits, WritesOverTheExistingFileInPlace) {
  const std::string small_input = write_file("small.json", grid_machine(2, 2));
  const ProcessResult expected = quillmap({"-i", small_input});
  ASSERT_EQ(expected.exit_status, 0);
  const std::string document = expected.stdout_text.substr(0, expected.stdout_text.size() - 1);

  const std::string output = write_file("out.svg", std::string(document.size() * 3, 'o'));
  ASSERT_EQ(::chmod(output.c_str(), 0640), 0);
  fs::create_hard_link(output, path("link.svg"));
  fs::create_symlink(output, path("symlink.svg"));
  struct stat before {};
  ASSERT_EQ(::stat(output.c_str(), &before), 0);

  const ProcessResult result = quillmap({"-i", small_input, "-o", path("symlink.svg")});
  ASSERT_EQ(result.exit_status, 0) << result.stderr_text;
  struct stat after {};
  ASSERT_EQ(::stat(output.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(read_file(output), document);
  EXPECT_EQ(read_file(path("link.svg")), document);
  EXPECT_TRUE(fs::is_symlink(path("symlink.svg")));
}

// A file system of its own, 1 MiB in all, needs the right to mount; elsewhere the test skips.
class FullFileSystem : public Limits {
 protected:
  void SetUp() override {
    Limits::SetUp();
    mount_point_ = path("tiny");
    fs::create_directories(mount_point_);
    if (::mount("tmpfs", mount_point_.c_str(), "tmpfs", 0, "size=1m") != 0) {
      GTEST_SKIP()
          << "cannot mount a small file system here (" << std::strerror(errno)
          << "): run the test as root, e.g. sudo ctest --test-dir build/dev -R FullFileSystem";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount(mount_point_.c_str());
    Limits::TearDown();
  }
  std::string mount_point_;
  bool mounted_ = false;
};

TEST_F(FullFileSystem, KeepsTheOldFileWhenTheNewOneDoesNotFit) {
  // A document of about 1.6 MB over a file of 700 KB.
  const std::string input = write_file("grid.json", grid_machine(50, 50));
  const std::string old_content(700'000, 'o');
  const std::string output = mount_point_ + "/out.svg";
  { std::ofstream(output, std::ios::binary) << old_content; }

  const ProcessResult result = quillmap({"-i", input, "-o", output});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.stderr_text,
            "Failed to write output file: No space left on device (os error 28)\n");
  EXPECT_TRUE(read_file(output) == old_content);
}

TEST_F(Limits, WaitsForANonBlockingStandardOutputToTakeMore) {
  const std::string input = write_file("grid.json", grid_machine(20, 20));
  const ProcessResult expected = quillmap({"-i", input});
  ASSERT_EQ(expected.exit_status, 0);
  ASSERT_GT(expected.stdout_text.size(), 64u * 1024);

  const ProcessResult result = quillmap({"-i", input}, OutputTarget::non_blocking_capture());
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.stderr_text, "");
  EXPECT_TRUE(result.stdout_text == expected.stdout_text);
}

}  // namespace
}  // namespace quillmap::test
