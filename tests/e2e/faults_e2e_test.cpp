// Inputs and destinations that are not plain files, or plain files that hold no document, and
// what every failure before the output step leaves of an existing output file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/process.hpp"
#include "support/scratch_directory.hpp"
#include "support/two_state_machine.hpp"

namespace quillmap::test {
namespace {

namespace fs = std::filesystem;

class Faults : public ScratchDirectory {};

// Feeds a FIFO once the child has opened it for reading, in pieces, then closes it. Opening
// without blocking means a child that never opens the FIFO fails the test instead of hanging.
class FifoWriter {
 public:
  FifoWriter(std::string path, std::string content, std::size_t piece)
      : thread_([path = std::move(path), content = std::move(content), piece] {
          // A child that stops reading early must give this thread EPIPE, not end the tests.
          sigset_t broken_pipe;
          sigemptyset(&broken_pipe);
          sigaddset(&broken_pipe, SIGPIPE);
          pthread_sigmask(SIG_BLOCK, &broken_pipe, nullptr);
          int fd = -1;
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
          while ((fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
            if (errno != ENXIO || std::chrono::steady_clock::now() > deadline) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          ::fcntl(fd, F_SETFL, 0);
          for (std::size_t at = 0; at < content.size(); at += piece) {
            const std::string_view part = std::string_view(content).substr(at, piece);
            if (::write(fd, part.data(), part.size()) != static_cast<ssize_t>(part.size())) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
          ::close(fd);
        }) {}
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;
  ~FifoWriter() { thread_.join(); }

 private:
  std::thread thread_;
};

TEST_F(Faults, ReadsAFifoPieceByPieceAsItsWriterFeedsIt) {
  struct Case {
    const char* name;
    std::string content;
    std::size_t piece;
    std::string stdout_text;
    std::string stderr_text;
    int status;
  };
  const Case cases[] = {
      {"a document in pieces", std::string(kTwoStateMachine), 7, two_state_document() + "\n", "",
       0},
      {"a writer that writes nothing", "", 7, "",
       "Malformed machine specification: EOF while parsing a value at line 1 column 0\n", 1},
      {"a document cut short", std::string(kTwoStateMachine.substr(0, 16)), 7, "",
       "Malformed machine specification: EOF while parsing a list at line 1 column 16\n", 1},
      // The run ends at its first fault and does not wait for the rest of the stream.
      {"a fault before a long stream", "x" + std::string(1 << 20, ' '), 4096, "",
       "Malformed machine specification: expected value at line 1 column 1\n", 1},
  };
  for (const Case& c : cases) {
    const std::string fifo = path("input.fifo");
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ProcessResult result;
    {
      const FifoWriter writer(fifo, c.content, c.piece);
      result = quillmap({"-i", fifo});
    }
    EXPECT_EQ(result.exit_status, c.status) << c.name;
    EXPECT_EQ(result.stdout_text, c.stdout_text) << c.name;
    EXPECT_EQ(result.stderr_text, c.stderr_text) << c.name;
  }
}

TEST_F(Faults, ReportsFilesThatHoldNoDocument) {
  struct Case {
    const char* name;
    std::string content;
    std::string message;
  };
  const Case cases[] = {
      {"an empty file", "", "EOF while parsing a value at line 1 column 0"},
      {"one NUL byte", std::string(1, '\0'), "expected value at line 1 column 1"},
      {"a NUL byte after the document", std::string(kTwoStateMachine) + '\0',
       "trailing characters at line 1 column 133"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = quillmap({"-i", write_file("m.json", c.content)});
    EXPECT_EQ(result.exit_status, 1) << c.name;
    EXPECT_EQ(result.stdout_text, "") << c.name;
    EXPECT_EQ(result.stderr_text, "Malformed machine specification: " + c.message + "\n") << c.name;
  }
}

// A failure before the output step must not open the output file at all: its bytes and its
// modification time stay as they were, and a path that names no file stays free.
TEST_F(Faults, LeavesTheOutputAloneOnEveryFailureBeforeTheOutputStep) {
  const std::string good = write_file("good.json", kTwoStateMachine);
  const std::string empty = write_file("empty.json", "");
  const std::string nul = write_file("nul.json", std::string(1, '\0'));
  const std::string bad_name = write_file(
      "bad_name.json",
      R"({"states": [["a"]], "accept": [], "start": "a", "transitions": [["self-arc", "z", "", "top"]]})");
  const std::string out = "OUT";  // stands for the output path in each command line
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
  };
  const Case cases[] = {
      {"an operand after the options", {"-i", good, "-o", out, "extra"}, 2},
      {"no input option", {"-o", out}, 2},
      {"a repeated output option", {"-o", out, "-i", good, "-o", out}, 2},
      {"an unknown option after the output", {"-i", good, "-o", out, "--force"}, 2},
      {"an input that is a directory", {"-i", directory_.string(), "-o", out}, 1},
      {"an empty input", {"-i", empty, "-o", out}, 1},
      {"an input of one NUL byte", {"-i", nul, "-o", out}, 1},
      {"an unknown state", {"-i", bad_name, "-o", out}, 1},
  };
  const std::string kept = "<svg>an earlier drawing</svg>";
  for (const Case& c : cases) {
    for (const bool existing : {true, false}) {
      const std::string output = path("drawing.svg");
      fs::remove(output);
      if (existing) {
        write_file("drawing.svg", kept);
        const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, output.c_str(), old, 0), 0);
      }
      std::vector<std::string> arguments = c.arguments;
      for (std::string& argument : arguments) {
        if (argument == out) argument = output;
      }
      const ProcessResult result = quillmap(arguments);
      EXPECT_EQ(result.exit_status, c.status) << c.name;
      EXPECT_EQ(result.stdout_text, "") << c.name;
      EXPECT_NE(result.stderr_text, "") << c.name;
      if (!existing) {
        EXPECT_FALSE(fs::exists(output)) << c.name << ": no output file may be created";
        continue;
      }
      EXPECT_EQ(read_file(output), kept) << c.name;
      struct stat info {};
      ASSERT_EQ(::stat(output.c_str(), &info), 0);
      EXPECT_EQ(info.st_mtim.tv_sec, 1000000000) << c.name << ": the output file was opened";
    }
  }
}

// With the input named as the output too, an early output step would destroy the input
// before it is read.
TEST_F(Faults, NeverTruncatesAnInputNamedAsTheOutputWhenTheRunFails) {
  const std::string contents[] = {
      std::string(kTwoStateMachine.substr(0, 40)),
      R"({"states": [["a"]], "accept": [], "start": "q", "transitions": []})",
  };
  for (const std::string& content : contents) {
    const std::string file = write_file("both.json", content);
    const ProcessResult result = quillmap({"-i", file, "-o", file});
    EXPECT_EQ(result.exit_status, 1) << content;
    EXPECT_EQ(read_file(file), content);
  }
}

}  // namespace
}  // namespace quillmap::test
