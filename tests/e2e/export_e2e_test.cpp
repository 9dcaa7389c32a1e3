/*
 * Runs the quillmap-export program as a child process and holds its output against documents that
 * the library renders in this process from the same input. Inputs are written into the scratch
 * directory before a run, and results are read back from a file there or from standard output. The
 * failure tests check the status, the message and, for a bad document, that an earlier output file
 * keeps its content.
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

constexpr std::string_view kMachine =
    R"({"states": [["a", "b"]], "accept": ["b"], "start": "a",)"
    R"( "transitions": [{"type": "arc", "from": "a", "to": "b", "label": "x", "sweep": "clockwise"}]})";

class ExportProcess : public ScratchDirectory {
 protected:
  // By default the child's standard input is /dev/null, so a run without --input meets the end of
  // the input at once instead of waiting on the terminal of the test run.
  ProcessResult run(std::vector<std::string> arguments,
                    std::string stdin_path = "/dev/null") const {
    ProcessOptions options;
    options.executable = QUILLMAP_EXPORT_BINARY;
    options.arguments = std::move(arguments);
    options.working_directory = path("");
    options.stdin_path = std::move(stdin_path);
    return run_process(options);
  }
};

// std::get throws std::bad_variant_access if rendering gave a failure, so a bad input document
// stops the test instead of supplying a false expected text.
std::string document_of(std::string_view json, bool fit) {
  return std::get<std::string>(render_machine(json, Options{fit}));
}

TEST_F(ExportProcess, WritesEachFormatFromTheLibrary) {
  const std::string input = write_file("m.json", kMachine);
  const std::string file = std::get<std::string>(standalone_svg(document_of(kMachine, false)));
  const std::string fitted = std::get<std::string>(standalone_svg(document_of(kMachine, true)));
  struct Case {
    std::vector<std::string> arguments;
    std::string expected;
  };
  // All rows write to the same relative name "out", found in the child's working directory, so
  // each run must replace what the one before it left.
  const Case cases[] = {
      {{"--format", "svg", "--input", input, "--output", "out"}, file},
      {{"--format=svg", "--fit", "--input", input, "--output", "out"}, fitted},
      {{"--format", "tikz", "--input", input, "--output", "out"},
       std::get<std::string>(render_tikz(kMachine, PictureOptions{}))},
      {{"--format", "latex", "--fit", "--input", input, "--output", "out"},
       std::get<std::string>(render_latex(kMachine, PictureOptions{true, 1}))},
  };
  for (const Case& c : cases) {
    const ProcessResult result = run(c.arguments);
    EXPECT_EQ(result.exit_status, 0) << result.stderr_text;
    // The label is the second argument: the format in most rows, but "--fit" in the row that joins
    // its format with an equals sign.
    EXPECT_EQ(read_file(path("out")), c.expected) << c.arguments[1];
  }
  // Standard input and output when the options are left out; the SVG file ends its line there.
  const ProcessResult piped = run({"--format", "svg"}, input);
  EXPECT_EQ(piped.exit_status, 0);
  EXPECT_EQ(piped.stdout_text, file + "\n");
}

TEST_F(ExportProcess, AFailureKeepsTheOldOutputAndSaysWhyInTheProgramsWords) {
  const std::string old_output = write_file("out", "old");
  const std::string missing_state = write_file("bad.json", R"({"states": [["a"]], "accept": [],)"
                                                           R"( "start": "z", "transitions": []})");
  const ProcessResult unknown =
      run({"--format", "tikz", "--input", missing_state, "--output", old_output});
  EXPECT_EQ(unknown.exit_status, 1);
  EXPECT_EQ(unknown.stderr_text, "Unknown start state 'z'\n");
  // Still "old" after the failure, so the output was neither emptied nor overwritten for a
  // document that could not be drawn.
  EXPECT_EQ(read_file(old_output), "old");

  const ProcessResult no_input = run({"--format", "latex", "--input", path("none.json")});
  EXPECT_EQ(no_input.exit_status, 1);
  // rfind with position 0 can match only at the start, so this tests a prefix and leaves the rest
  // of the message open.
  EXPECT_EQ(no_input.stderr_text.rfind("Failed to open input file: No such file or directory", 0),
            0u);

  const std::string input = write_file("m.json", kMachine);
  // The input is valid and the directory "no" is never created, so the output path is the one
  // thing that can fail.
  const ProcessResult no_directory =
      run({"--format", "svg", "--input", input, "--output", path("no/out")});
  EXPECT_EQ(no_directory.exit_status, 1);
  EXPECT_EQ(no_directory.stderr_text.rfind("Failed to open output file: ", 0), 0u);
}

TEST_F(ExportProcess, AWrongCommandLineIsStatusTwoWithTheUsage) {
  // The first element names its type so that the compiler can deduce the list's element type; the
  // inner braces have none of their own. The rows give no format, an unknown one, an option
  // without its value and an unknown option.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{},
                                                    {"--format", "pdf"},
                                                    {"--format"},
                                                    {"--format", "svg", "--bogus"}}) {
    const ProcessResult result = run(arguments);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.stderr_text.find("Usage: quillmap-export --format <FORMAT>"),
              std::string::npos);
    EXPECT_TRUE(result.stdout_text.empty());
  }
}

}  // namespace
}  // namespace quillmap::test
