// The public API: a machine's text or an open descriptor in, the document or a failure as a
// value out, with the program's messages and, for the reader's failures, their place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <quillmap/fd.hpp>
#include <quillmap/quillmap.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "support/sanitizers.hpp"
#include "support/two_state_machine.hpp"

namespace quillmap {
namespace {

TEST(RenderMachine, GivesTheDocumentWithoutALineFeed) {
  const Result result = render_machine(test::kTwoStateMachine);
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_EQ(std::get<std::string>(result), test::two_state_document());
}

TEST(RenderMachine, GivesEachFailureItsKindMessageAndPlace) {
  struct Case {
    std::string_view input;
    FailureKind kind;
    std::string_view message;
    std::optional<std::uint64_t> line;
    std::optional<std::uint64_t> column;
  };
  const Case cases[] = {
      {R"({"states": [], "accept": [], "start": 5})", FailureKind::Specification,
       "Malformed machine specification: invalid type: integer `5`, expected a string at line 1 "
       "column 40",
       1, 40},
      {"{\n  \"states\": [[\"a\"]],\n  \"accept\": [],\n  \"start\": \"a\"\n}",
       FailureKind::Specification,
       "Malformed machine specification: missing field `transitions` at line 5 column 1", 5, 1},
      // Column 0 is a place too: the very start of a line.
      {"", FailureKind::Specification,
       "Malformed machine specification: EOF while parsing a value at line 1 column 0", 1, 0},
      {R"({"states": [["a"]], "accept": [], "start": "z", "transitions": []})",
       FailureKind::UnknownState, "Unknown start state 'z'", std::nullopt, std::nullopt},
      {R"({"states": [["a"]], "accept": [], "start": "a", "transitions": [["straight", "a", "c", "x"]]})",
       FailureKind::UnknownState, "Unknown end state 'c' (attempting to connect 'a' to 'c')",
       std::nullopt, std::nullopt},
      {R"({"states": [["a"]], "accept": [], "start": "a", "transitions": [["self-arc", "q", "x", "top"]]})",
       FailureKind::UnknownState, "Unknown state 'q' (attempting to connect to itself)",
       std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const Result result = render_machine(c.input);
    const auto* failure = std::get_if<Failure>(&result);
    ASSERT_NE(failure, nullptr) << c.input;
    EXPECT_EQ(failure->kind, c.kind) << c.input;
    EXPECT_EQ(failure->message, c.message);
    EXPECT_EQ(failure->line, c.line) << c.input;
    EXPECT_EQ(failure->column, c.column) << c.input;
  }
}

// The span is of the input's bytes: the token at fault, or for an unknown state the string that
// names it, wherever in the document and in whichever form it is written.
TEST(RenderMachine, SpansTheBytesEachFailureIsAbout) {
  struct Case {
    std::string_view input;
    std::string_view message;
    std::string_view span;
    std::uint64_t line;
    std::uint64_t column;
  };
  const Case cases[] = {
      {"{\"states\": [], \"accept\": [\"a\",\n], \"start\": 5}",
       "Malformed machine specification: trailing comma at line 2 column 1", ",", 1, 30},
      {"{\"states\": [[\"a\"]], \"accept\": [],\n \"start\": \"z\", \"transitions\": []}",
       "Unknown start state 'z'", "\"z\"", 2, 11},
      // The first unknown end in document order, its from before its to, in a plain object...
      {"{\"states\": [[\"a\"]], \"accept\": [], \"start\": \"a\", \"transitions\": [\n"
       "  {\"type\": \"straight\", \"from\": \"a\", \"to\": \"a\", \"label\": \"\"},\n"
       "  {\"type\": \"straight\", \"from\": \"b\", \"to\": \"c\", \"label\": \"\"}]}",
       "Unknown start state 'b' (attempting to connect 'b' to 'c')", "\"b\"", 3, 32},
      // ...in an object the general path reads, with its members in another order...
      {"{\"states\": [[\"a\"]], \"accept\": [], \"start\": \"a\", \"transitions\": [\n"
       "  {\"to\": \"c\", \"label\": \"\",\n   \"from\": \"a\", \"type\": \"arc\", \"sweep\": "
       "\"clockwise\"}]}",
       "Unknown end state 'c' (attempting to connect 'a' to 'c')", "\"c\"", 2, 10},
      // ...and in the array form, a state named by a unicode escape.
      {"[[[\"a\"]], [], \"a\", [[\"self-arc\", \"\\u0071\", \"x\", \"top\"]]]",
       "Unknown state 'q' (attempting to connect to itself)", "\"\\u0071\"", 1, 34},
  };
  for (const Case& c : cases) {
    const Result result = render_machine(c.input);
    const auto* failure = std::get_if<Failure>(&result);
    ASSERT_NE(failure, nullptr) << c.input;
    EXPECT_EQ(failure->message, c.message);
    ASSERT_TRUE(failure->span.has_value()) << c.input;
    const Span& span = *failure->span;
    ASSERT_LE(span.begin, span.end) << c.input;
    ASSERT_LE(span.end, c.input.size()) << c.input;
    EXPECT_EQ(c.input.substr(span.begin, span.end - span.begin), c.span) << c.input;
    EXPECT_EQ(span.line, c.line) << c.input;
    EXPECT_EQ(span.column, c.column) << c.input;
  }
}

TEST(RenderMachineFd, ReadsTheDescriptorToItsEndAndLeavesItOpen) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::fwrite(test::kTwoStateMachine.data(), 1, test::kTwoStateMachine.size(), file);
  std::fflush(file);
  const int fd = fileno(file);
  ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);

  const Result result = render_machine_fd(fd);
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_EQ(std::get<std::string>(result), test::two_state_document());
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), static_cast<off_t>(test::kTwoStateMachine.size()));
  std::fclose(file);
}

// A directory opens but does not read: the read's error is the reader's failure, without a place.
TEST(RenderMachineFd, AFailedReadIsASpecificationFailureWithoutAPlace) {
  const int fd = open(".", O_RDONLY);
  ASSERT_GE(fd, 0);
  const Result result = render_machine_fd(fd);
  close(fd);
  const auto* failure = std::get_if<Failure>(&result);
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->kind, FailureKind::Specification);
  EXPECT_EQ(failure->message, "Malformed machine specification: Is a directory (os error 21)");
  EXPECT_EQ(failure->line, std::nullopt);
  EXPECT_EQ(failure->column, std::nullopt);
  EXPECT_EQ(failure->span.has_value(), false);
}

// The machine is drawn in a child whose address space is capped a little above what it holds
// already; the failed allocation must come back as a value, not escape (which would end the
// child through std::terminate).
TEST(RenderMachine, AnAllocationFailureIsTheOutOfMemoryFailure) {
  if (test::kAddressSanitized)
    GTEST_SKIP() << "the sanitizers reserve address space of their own: the dev and release "
                    "builds run it (cmake --workflow --preset dev)";
  std::string machine = R"({"states": [[)";
  constexpr int kStates = 400000;
  for (int i = 0; i < kStates; ++i) machine += (i == 0 ? "\"s" : ", \"s") + std::to_string(i) + '"';
  machine += R"(]], "accept": [], "start": "s0", "transitions": []})";

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (16u << 20);
    const rlimit cap{limit, limit};
    if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(3);
    const Result result = render_machine(machine);
    const auto* failure = std::get_if<Failure>(&result);
    if (failure == nullptr) _exit(4);  // drawn within the cap: the machine is too small
    const bool expected = failure->kind == FailureKind::OutOfMemory &&
                          failure->message == "Out of memory" && !failure->line && !failure->column;
    _exit(expected ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The build takes the project's version (and with it the package manifest's) from this header;
// a version the build reads differently from the header would give the two different numbers.
TEST(Version, IsTheVersionTheBuildGivesThePackage) {
  EXPECT_EQ(version, QUILLMAP_PROJECT_VERSION);
}

}  // namespace
}  // namespace quillmap
