/*
 * Runs the command-line program as a child process and checks its exit status and the text it
 * writes. command() prepares the options of a run, a test then changes stream targets or the
 * environment where it needs to, and run_process() returns the result that the expectations read.
 * Help, version and usage errors are tried on captured streams, on terminals and on streams that
 * refuse writes. Status 2 marks a rejected command line, status 1 a run that fails after its
 * arguments were accepted.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/styled_short_help.hpp"

namespace quillmap::test {
namespace {

// The unstyled report for "-i" without a value, shared by the tests that expect no escape
// sequences.
constexpr const char* missing_value_plain =
    "error: a value is required for '--input <INPUT>' but none was supplied\n"
    "\n"
    "For more information, try '--help'.\n";

ProcessOptions command(std::vector<std::string> arguments) {
  ProcessOptions options;
  // Only the last path component shows up in the help, so this path is expected to give "qm".
  options.argv0 = "/some/where/qm";
  options.arguments = std::move(arguments);
  options.environment = {"TERM=xterm"};
  return options;
}

TEST(CommandLineProcess, EndsWithTheRightStatusOnTheRightStream) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string stdout_text;
    std::string stderr_text;
  };
  // Both streams are compared in every row, so text on the wrong one fails too. The
  // absent-machine.json row needs the child's working directory to hold no such file.
  const Case cases[] = {
      {{"-h"}, 0, plain_short_help("qm"), ""},
      {{"-V"}, 0, "quillmap 0.1.0\n", ""},
      // Accepted: the run goes on to open the input.
      {{"-i", "absent-machine.json"},
       1,
       "",
       "Failed to open input file: No such file or directory (os error 2)\n"},
      {{"-i"}, 2, "", missing_value_plain},
      {{},
       2,
       "",
       "error: the following required arguments were not provided:\n"
       "  --input <INPUT>\n\nUsage: qm --input <INPUT>\n\nFor more information, try '--help'.\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = run_process(command(c.arguments));
    EXPECT_EQ(result.exit_status, c.status) << c.stdout_text << c.stderr_text;
    EXPECT_EQ(result.stdout_text, c.stdout_text);
    EXPECT_EQ(result.stderr_text, c.stderr_text);
  }
}

TEST(CommandLineProcess, NamesItselfAfterTheProgramPathButVersionsUnderItsOwnName) {
  ProcessOptions options = command({"-h"});
  options.argv0 = "copy-of-\xff";  // not UTF-8: the command name stands in
  EXPECT_NE(run_process(options).stdout_text.find("Usage: quillmap [OPTIONS]"), std::string::npos);
  // The leading "./" goes but the extension stays. The "-V" run below keeps this argv0 and must
  // still print "quillmap".
  options.argv0 = "./renamed.exe";
  EXPECT_NE(run_process(options).stdout_text.find("Usage: renamed.exe [OPTIONS]"),
            std::string::npos);
  options.arguments = {"-V"};
  EXPECT_EQ(run_process(options).stdout_text, "quillmap 0.1.0\n");
}

TEST(CommandLineProcess, StylesTheHelpOnATerminal) {
  ProcessOptions options = command({"-h"});
  options.stdout_target = OutputTarget::terminal();
  const ProcessResult result = run_process(options);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.stdout_text, kStyledShortHelpOfQm);
}

TEST(CommandLineProcess, StylesAReportOnATerminal) {
  ProcessOptions options = command({"-i"});
  options.stderr_target = OutputTarget::terminal();
  const ProcessResult result = run_process(options);
  EXPECT_EQ(result.exit_status, 2);
  // Without its escape sequences this is missing_value_plain: bold red for "error:", yellow for
  // the option, bold for "--help".
  EXPECT_EQ(result.stderr_text,
            "\x1b[0m\x1b[1m\x1b[31merror:\x1b[0m a value is required for '\x1b[0m\x1b[33m"
            "--input <INPUT>\x1b[0m' but none was supplied\n\n"
            "For more information, try '\x1b[0m\x1b[1m--help\x1b[0m'.\n");
}

TEST(CommandLineProcess, WritesPlainTextWhenTheEnvironmentAsksForIt) {
  // The first row keeps the TERM that gets styles in the tests above, so there NO_COLOR alone must
  // turn them off.
  const std::vector<std::string> environments[] = {
      {"TERM=xterm", "NO_COLOR="},
      {"NO_COLOR=1"},
      {"TERM=dumb"},
  };
  for (const auto& environment : environments) {
    ProcessOptions options = command({"-h"});
    options.environment = environment;
    options.stdout_target = OutputTarget::terminal();
    EXPECT_EQ(run_process(options).stdout_text, plain_short_help("qm")) << environment.front();
    options.arguments = {"-i"};
    // Puts standard output back to capture, so that in the second run only the stream under test
    // is a terminal.
    options.stdout_target = OutputTarget::capture();
    options.stderr_target = OutputTarget::terminal();
    EXPECT_EQ(run_process(options).stderr_text, missing_value_plain) << environment.front();
  }
}

TEST(CommandLineProcess, WritesAPlainReportToAFile) {
  const std::string path = ::testing::TempDir() + "quillmap-cli-report.txt";
  ProcessOptions options = command({"-i"});
  options.stderr_target = OutputTarget::file(path);
  EXPECT_EQ(run_process(options).exit_status, 2);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // The buffer is larger than the report; resizing to the count from fread drops the unused zero
  // bytes before the comparison.
  std::string text(4096, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), file));
  std::fclose(file);
  std::remove(path.c_str());
  EXPECT_EQ(text, missing_value_plain);
}

TEST(CommandLineProcess, KeepsItsStatusWhenTheStreamCannotBeWritten) {
  struct Case {
    std::vector<std::string> arguments;
    bool on_stdout;
    OutputTarget target;
    int status;
  };
  // A failed write must not change the status: help and version still end with 0, usage errors
  // with 2.
  const Case cases[] = {
      {{"-h"}, true, OutputTarget::closed_pipe(), 0},
      {{"--help"}, true, OutputTarget::file("/dev/full"), 0},
      {{"-V"}, true, OutputTarget::closed_pipe(), 0},
      {{"--bogus"}, false, OutputTarget::closed_pipe(), 2},
      {{}, false, OutputTarget::file("/dev/full"), 2},
  };
  for (const Case& c : cases) {
    ProcessOptions options = command(c.arguments);
    (c.on_stdout ? options.stdout_target : options.stderr_target) = c.target;
    const ProcessResult result = run_process(options);
    // Writing to a closed pipe raises SIGPIPE, which by default ends a process, so a signal of 0
    // shows that the child outlived it.
    EXPECT_EQ(result.signal, 0) << "killed by signal " << result.signal;
    EXPECT_EQ(result.exit_status, c.status);
  }
}

TEST(CommandLineProcess, SurvivesAHugeBinaryArgument) {
  std::string binary;
  // Gives the bytes 1 to 255 in turn (i = 254 gives 255, i = 255 gives 1 again). Zero is left out
  // because it would end the argument early.
  for (int i = 0; i < 100'000; ++i) binary += static_cast<char>(i % 255 + 1);
  // The same bytes are tried as an operand, a long option and a short option; all three must be
  // refused as unexpected.
  for (const std::string& argument : {binary, "--" + binary, "-" + binary}) {
    const ProcessResult result = run_process(command({argument}));
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_TRUE(result.stderr_text.starts_with("error: unexpected argument '"));
  }
}

}  // namespace
}  // namespace quillmap::test
