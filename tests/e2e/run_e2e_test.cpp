/*
 * Runs the program on real files and checks what a whole run leaves behind: the document on
 * standard output or in the output file, or a one-line message with status 1. Each test writes its
 * input into the fixture's scratch directory, calls quillmap() with the arguments and compares
 * streams and files with the expected text. The document ends in an extra line feed on standard
 * output but not in a file. The last test compares the drawings of the examples with the files
 * stored beside them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/run_failures.hpp"
#include "support/scratch_directory.hpp"
#include "support/two_state_machine.hpp"

namespace quillmap::test {
namespace {

namespace fs = std::filesystem;

class RunProcess : public ScratchDirectory {};

TEST_F(RunProcess, WritesTheDocumentAndALineFeedToStandardOutput) {
  const std::string input = write_file("m.json", kTwoStateMachine);
  // Leaving out "-o" and giving "-o -" must have the same effect.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-i", input}, std::vector<std::string>{"-i", input, "-o", "-"}}) {
    const ProcessResult result = quillmap(arguments);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.stdout_text, two_state_document() + "\n");
    EXPECT_EQ(result.stderr_text, "");
  }
}

TEST_F(RunProcess, WritesExactlyTheDocumentIntoAFileTruncatingWhatWasThere) {
  const std::string input = write_file("m.json", kTwoStateMachine);
  // Names that merely begin or end with "-" are file paths.
  for (const std::string name : {"out.svg", "-out", "out-"}) {
    // The old content is a long run of "z", so any of it left behind the new document would break
    // the exact comparison below.
    const std::string output = write_file(name, std::string(100000, 'z'));
    const ProcessResult result = quillmap({"--input", input, "--output", output});
    EXPECT_EQ(result.exit_status, 0) << name;
    EXPECT_EQ(result.stdout_text, "");
    EXPECT_EQ(result.stderr_text, "");
    EXPECT_EQ(read_file(output), two_state_document()) << name;
  }
}

TEST_F(RunProcess, CreatesTheOutputFileWithTheUsualMode) {
  const std::string input = write_file("m.json", kTwoStateMachine);
  // umask() can only report the mask by replacing it, so it is set to 0 and put back at once,
  // before the child starts and inherits it.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ASSERT_EQ(quillmap({"-i", input, "-o", path("new.svg")}).exit_status, 0);
  struct stat info {};
  ASSERT_EQ(::stat(path("new.svg").c_str(), &info), 0);
  // With a mask of 022, for example, the file must get 0666 & ~022 = 0644. The 0777 removes the
  // file-type bits from st_mode.
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST_F(RunProcess, ReportsEachFailureOnOneLineWithStatusOne) {
  const std::string kept = std::string("keep me\n");
  // The shared table is copied into a vector so that the missing-input case can be added to it.
  std::vector<RunFailure> cases(std::begin(kRunFailures), std::end(kRunFailures));
  // No input file at all.
  cases.push_back(
      {"missing input", "", "Failed to open input file: No such file or directory (os error 2)\n"});
  for (const RunFailure& c : cases) {
    // An empty specification means that no input is written: the path then names a file this test
    // never creates.
    const std::string input =
        c.specification.empty() ? path("absent.json") : write_file("m.json", c.specification);
    // Written anew for each case, so every run starts from the same old content.
    const std::string output = write_file("existing.svg", kept);
    const ProcessResult result = quillmap({"-i", input, "-o", output});
    EXPECT_EQ(result.exit_status, 1) << c.name;
    EXPECT_EQ(result.stderr_text, c.message) << c.name;
    EXPECT_EQ(result.stdout_text, "") << c.name;
    EXPECT_EQ(read_file(output), kept) << c.name << ": the output file must stay as it was";

    // This path is not cleared between cases, so a file wrongly created by one case makes the
    // later ones fail as well.
    const std::string fresh = path("fresh.svg");
    EXPECT_EQ(quillmap({"-i", input, "-o", fresh}).exit_status, 1);
    EXPECT_FALSE(fs::exists(fresh)) << c.name << ": no output file may be created";
  }
}

TEST_F(RunProcess, ReportsADirectoryGivenAsInputAtItsFirstRead) {
  // Opening a directory for reading succeeds on Linux and only the read fails, which is why the
  // message is not "Failed to open input file".
  const ProcessResult result = quillmap({"-i", directory_.string()});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.stderr_text, "Malformed machine specification: Is a directory (os error 21)\n");
}

TEST_F(RunProcess, ReportsOutputFilesThatCannotBeCreatedOrWritten) {
  const std::string input = write_file("m.json", kTwoStateMachine);
  struct Case {
    std::string output;
    std::string message;
  };
  // The first two rows fail when the output is opened. /dev/full opens normally and refuses the
  // write, so it reaches the other message.
  const Case cases[] = {
      {path("missing/out.svg"),
       "Failed to open output file: No such file or directory (os error 2)\n"},
      {directory_.string(), "Failed to open output file: Is a directory (os error 21)\n"},
      {"/dev/full", "Failed to write output file: No space left on device (os error 28)\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = quillmap({"-i", input, "-o", c.output});
    EXPECT_EQ(result.exit_status, 1) << c.output;
    EXPECT_EQ(result.stderr_text, c.message) << c.output;
  }
}

TEST_F(RunProcess, ReportsAStandardOutputThatCannotTakeTheDocument) {
  const std::string input = write_file("m.json", kTwoStateMachine);
  const ProcessResult full = quillmap({"-i", input}, OutputTarget::file("/dev/full"));
  EXPECT_EQ(full.exit_status, 1);
  EXPECT_EQ(full.stderr_text,
            "Failed to write to standard output: No space left on device (os error 28)\n");

  // Here the lost document is a failure with status 1, and the broken pipe must arrive as a write
  // error instead of ending the process by SIGPIPE.
  const ProcessResult closed = quillmap({"-i", input}, OutputTarget::closed_pipe());
  EXPECT_EQ(closed.signal, 0) << "a closed pipe must not kill the process";
  EXPECT_EQ(closed.exit_status, 1);
  EXPECT_EQ(closed.stderr_text, "Failed to write to standard output: Broken pipe (os error 32)\n");
}

TEST_F(RunProcess, DrawsEveryShippedExampleAsCommitted) {
  const fs::path examples = fs::path(QUILLMAP_SOURCE_DIR) / "examples";
  int drawn = 0;
  for (const auto& entry : fs::directory_iterator(examples)) {
    if (entry.path().extension() != ".json") continue;
    // Each example needs its drawing next to it under the same name, as in a.json and a.svg; a new
    // .json file is picked up without a change here.
    fs::path expected = entry.path();
    expected.replace_extension(".svg");
    // All examples share this output path, so each run must replace the previous drawing
    // completely.
    const std::string output = path("example.svg");
    const ProcessResult result = quillmap({"-i", entry.path().string(), "-o", output});
    EXPECT_EQ(result.exit_status, 0) << entry.path() << result.stderr_text;
    EXPECT_EQ(read_file(output), read_file(expected.string())) << entry.path();
    ++drawn;
  }
  // Without a lower bound the test would pass when the directory holds no .json files and the loop
  // compares nothing.
  EXPECT_GE(drawn, 4);
}

}  // namespace
}  // namespace quillmap::test
