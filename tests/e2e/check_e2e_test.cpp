/*
 * Runs the quillmap-check program as a separate process on small files in a scratch directory and
 * compares its exit status, standard output and standard error. The fixture writes the files and
 * starts the program there, so findings show bare file names. Findings about files go to standard
 * output with status 1, wrong arguments go to standard error with status 2, and a warning alone
 * changes the status only under --strict. Two tests first ask inspect_machine about the same text,
 * which shows whether the library itself gives the span or warning that the program is expected to
 * print.
 */
#include <gtest/gtest.h>

#include <quillmap/quillmap.hpp>
#include <string>
#include <variant>
#include <vector>

#include "support/process.hpp"
#include "support/scratch_directory.hpp"

namespace quillmap::test {
namespace {

// Gives neither an error nor a warning, since b is reached from a; it therefore passes under
// --strict too.
constexpr std::string_view kGood =
    R"({"states": [["a", "b"]], "accept": ["b"], "start": "a",)"
    R"( "transitions": [{"type": "straight", "from": "a", "to": "b", "label": "x"}]})";
// A syntax error the reader places where it stopped.
constexpr std::string_view kStrayWord = "{\"states\": [[\"a\"]],\n \"start\": \"a\", x}\n";
// Placed at the comma and at the name of the missing state once failures carry their spans.
constexpr std::string_view kTrailingComma =
    "{\"states\": [[\"a\"]], \"accept\": [], \"start\": \"a\",\n \"transitions\": [],\n}\n";
// In the second line the opening quote of "c" is the 58th character, which is the column expected
// below.
constexpr std::string_view kUnknownState =
    "{\"states\": [[\"a\", \"b\"]], \"accept\": [], \"start\": \"a\",\n"
    " \"transitions\": [{\"type\": \"straight\", \"from\": \"a\", \"to\": \"c\", \"label\": "
    "\"x\"}]}\n";

// Follows the message of every argument error. It begins with the line break that ends the
// message, so the cases hold the message alone.
constexpr std::string_view kUsage =
    "\n\nUsage: quillmap-check [--strict] FILE...\n\nFor more information, try '--help'.\n";

class CheckProcess : public ScratchDirectory {
 protected:
  ProcessResult check(std::vector<std::string> arguments) const {
    ProcessOptions options;
    options.executable = QUILLMAP_CHECK_BINARY;
    options.arguments = std::move(arguments);
    // The program resolves file names against this directory, so the tests pass and expect names
    // without a path.
    options.working_directory = path("");
    return run_process(options);
  }
  // missing.json is never written; the tests use that name for a file that cannot be opened.
  void write_fixtures() const {
    write_file("good.json", kGood);
    write_file("stray.json", kStrayWord);
    write_file("comma.json", kTrailingComma);
    write_file("unknown.json", kUnknownState);
  }
};

TEST_F(CheckProcess, ReportsEachFindingOnItsLineWithTheStatusOfTheWorst) {
  write_fixtures();
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string_view out;
    std::string_view err;
  };
  const Case cases[] = {
      {{"good.json"}, 0, "", ""},
      {{"--strict", "good.json"}, 0, "", ""},
      {{"good.json", "--strict"}, 0, "", ""},
      {{"stray.json"},
       1,
       "stray.json:2:16: error: Malformed machine specification: key must be a string at line 2 "
       "column 16\n",
       ""},
      {{"missing.json", "good.json"},
       1,
       "missing.json: error: Failed to open input file: No such file or directory (os error 2)\n",
       ""},
      // A directory opens but cannot be read, as the program reports it.
      {{"."}, 1, ".: error: Malformed machine specification: Is a directory (os error 21)\n", ""},
      // Options end at "--"; "-" alone is a file name.
      {{"--", "--strict"},
       1,
       "--strict: error: Failed to open input file: No such file or directory (os error 2)\n",
       ""},
      {{"-"},
       1,
       "-: error: Failed to open input file: No such file or directory (os error 2)\n",
       ""},
      // Control characters in a name are spelt out, so the finding stays one line.
      {{"a\nb\x1b[2J"},
       1,
       "a\\nb\\u{1b}[2J: error: Failed to open input file: No such file or directory (os error "
       "2)\n",
       ""},
      {{"--stric", "good.json"}, 2, "", "error: unexpected argument '--stric'"},
      {{"-s"}, 2, "", "error: unexpected argument '-s'"},
      {{}, 2, "", "error: no FILE to check was given"},
      {{"--strict"}, 2, "", "error: no FILE to check was given"},
      {{"--version"}, 0, "quillmap-check 0.1.0\n", ""},
  };
  for (const Case& c : cases) {
    // front() must not be called on the case without arguments.
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
    const ProcessResult result = check(c.arguments);
    EXPECT_EQ(result.exit_status, c.status) << shown;
    EXPECT_EQ(result.stdout_text, c.out) << shown;
    // An empty err means that nothing at all may be written; otherwise the usage text has to
    // follow.
    EXPECT_EQ(result.stderr_text,
              c.err.empty() ? std::string() : std::string(c.err) + std::string(kUsage))
        << shown;
  }
}

TEST_F(CheckProcess, GoesOnPastAFailureAndReportsEveryFileInOrder) {
  write_fixtures();
  // The file between the two failures is fine and prints nothing, so the findings of the first and
  // last stand next to each other.
  const ProcessResult result = check({"stray.json", "good.json", "missing.json"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.stdout_text,
            "stray.json:2:16: error: Malformed machine specification: key must be a string at "
            "line 2 column 16\n"
            "missing.json: error: Failed to open input file: No such file or directory (os error "
            "2)\n");
}

TEST_F(CheckProcess, HelpNamesTheFormsOfAFinding) {
  for (const std::string flag : {"--help", "-h"}) {
    // Help wins over the unknown argument after it: the status is 0 and nothing is reported as an
    // error.
    const ProcessResult result = check({flag, "--bogus"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.stdout_text.find("Usage: quillmap-check [--strict] FILE...\n"),
              std::string::npos);
    EXPECT_NE(result.stdout_text.find("FILE:LINE:COLUMN: warning: MESSAGE [KIND]\n"),
              std::string::npos);
    EXPECT_EQ(result.stderr_text, "");
  }
}

// A failure with a span is placed at its token, not where the reader stopped after it.
TEST_F(CheckProcess, PlacesAFailureAtItsToken) {
  // Asserts the span on the library's own result first, so that a wrong column further down points
  // to the program's placing and not to a lost span.
  const InspectionResult inspected = inspect_machine(kUnknownState);
  const auto* failure = std::get_if<Failure>(&inspected);
  ASSERT_NE(failure, nullptr);
  ASSERT_TRUE(failure->span);
  write_fixtures();
  const ProcessResult result = check({"comma.json", "unknown.json"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.stdout_text,
            "comma.json:2:19: error: Malformed machine specification: trailing comma at line 3 "
            "column 1\n"
            "unknown.json:2:58: error: Unknown end state 'c' (attempting to connect 'a' to 'c')\n");
}

// Only --strict makes a warning fail the run.
TEST_F(CheckProcess, GivesWarningsWithTheirKindAndFailsOnThemOnlyWhenStrict) {
  // No transition leads to b, so the machine is valid but gives a warning.
  constexpr std::string_view kUnreachable =
      R"({"states": [["a", "b"]], "accept": [], "start": "a", "transitions": []})";
  const InspectionResult inspected = inspect_machine(kUnreachable);
  const auto* inspection = std::get_if<Inspection>(&inspected);
  ASSERT_NE(inspection, nullptr);
  ASSERT_FALSE(inspection->warnings.empty());
  write_fixtures();
  write_file("unreachable.json", kUnreachable);
  // Both runs must print the same finding; only the exit status differs.
  for (const bool strict : {false, true}) {
    std::vector<std::string> arguments = {"unreachable.json", "good.json"};
    if (strict) arguments.insert(arguments.begin(), "--strict");
    const ProcessResult result = check(arguments);
    EXPECT_EQ(result.exit_status, strict ? 1 : 0);
    // At the name of the state once warnings carry spans, at the file alone before.
    EXPECT_TRUE(result.stdout_text.starts_with("unreachable.json:1:") ||
                result.stdout_text.starts_with("unreachable.json: "))
        << result.stdout_text;
    EXPECT_NE(result.stdout_text.find(": warning: "), std::string::npos) << result.stdout_text;
    // good.json comes last and prints nothing, so the output ends with the warning and its kind in
    // brackets.
    EXPECT_TRUE(result.stdout_text.ends_with(" [unreachable]\n")) << result.stdout_text;
    EXPECT_EQ(result.stderr_text, "");
  }
}

}  // namespace
}  // namespace quillmap::test
