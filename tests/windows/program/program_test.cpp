// quillmap.exe as a whole process, run under Wine from this machine: the documents, the
// reports and the statuses a Windows user sees, with the system's own error texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/process.hpp"
#include "support/run_failures.hpp"
#include "support/scratch_directory.hpp"
#include "support/two_state_machine.hpp"
#include "support/wine_start.hpp"

namespace quillmap::test {
namespace {

namespace fs = std::filesystem;

// Wine needs its prefix and a home; nothing else of this process's environment is passed on,
// so TERM and NO_COLOR play no part unless a test sets them.
std::vector<std::string> wine_environment() {
  std::vector<std::string> environment{"WINEDEBUG=-all"};
  for (const char* name : {"WINEPREFIX", "HOME", "PATH", "USER", "LANG", "LC_ALL"}) {
    if (const char* value = std::getenv(name))
      environment.push_back(std::string(name) + "=" + value);
  }
  return environment;
}

// Wine's server lingers a few seconds after its last program ends, holding the standard
// streams of the program that started it, so a run would seem to last until the server goes.
// A server started first, away from every run's streams and kept for a minute, serves them
// all; when one is running already this asks nothing.
void keep_wine_server() {
  ProcessOptions options;
  options.executable = QUILLMAP_WINESERVER;
  options.arguments = {"-p60"};
  options.environment = wine_environment();
  options.stdout_target = OutputTarget::file("/dev/null");
  options.stderr_target = OutputTarget::file("/dev/null");
  run_process(options);
}

// A run that Wine did not start is started again (support/wine_start.hpp).
ProcessResult run_under_wine(ProcessOptions options) {
  keep_wine_server();
  options.environment = wine_environment();
  ProcessResult result;
  for (int attempt = 1; attempt <= kWineStartAttempts; ++attempt) {
    result = run_process(options);
    const bool wrote = !result.stdout_text.empty() || !result.stderr_text.empty();
    if (!wine_did_not_start(wrote, result.exit_status)) break;
  }
  return result;
}

class WindowsProgram : public ScratchDirectory {
 protected:
  // Runs `program` (quillmap.exe unless told) under Wine in the scratch folder.
  ProcessResult run(std::vector<std::string> arguments,
                    const std::string& program = QUILLMAP_WINDOWS_PROGRAM) const {
    ProcessOptions options;
    options.arguments = {program};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.working_directory = directory_.string();
    return run_under_wine(std::move(options));
  }

  // "{the system's text} (os error {code})", the text taken from the system the program runs
  // on.
  static std::string error_text(int code) {
    static const std::map<int, std::string> texts = [] {
      const std::vector<int> codes{2, 3, 5};
      ProcessOptions options;
      options.arguments = {QUILLMAP_WINDOWS_ERROR_TEXT};
      for (int code : codes) options.arguments.push_back(std::to_string(code));
      const ProcessResult result = run_under_wine(options);
      std::map<int, std::string> found;
      std::istringstream lines(result.stdout_text);
      std::string line;
      for (int code : codes) {
        std::getline(lines, line);
        found[code] = line;
      }
      return found;
    }();
    return texts.at(code) + " (os error " + std::to_string(code) + ")";
  }
};

TEST_F(WindowsProgram, DrawsEveryShippedExampleAsCommittedEndingStandardOutputWithOneLineFeed) {
  const fs::path examples = fs::path(QUILLMAP_SOURCE_DIR) / "examples";
  int drawn = 0;
  for (const auto& entry : fs::directory_iterator(examples)) {
    if (entry.path().extension() != ".json") continue;
    fs::path committed = entry.path();
    committed.replace_extension(".svg");
    const std::string expected = read_file(committed.string());

    const ProcessResult to_file = run({"--input", entry.path().string(), "-o", "example.svg"});
    EXPECT_EQ(to_file.exit_status, 0) << entry.path() << to_file.stderr_text;
    EXPECT_EQ(to_file.stdout_text, "");
    EXPECT_EQ(read_file(path("example.svg")), expected) << entry.path();

    // Binary-mode standard output: no carriage return before the line feed.
    const ProcessResult to_stdout = run({"--input", entry.path().string()});
    EXPECT_EQ(to_stdout.exit_status, 0) << entry.path();
    EXPECT_EQ(to_stdout.stdout_text, expected + "\n") << entry.path();
    ++drawn;
  }
  EXPECT_GE(drawn, 4);
}

TEST_F(WindowsProgram, ReportsEachFailureOnOneLineWithStatusOneLeavingTheOutputAlone) {
  const std::string missing = "Failed to open input file: " + error_text(2) + "\n";
  std::vector<RunFailure> cases(std::begin(kRunFailures), std::end(kRunFailures));
  cases.push_back({"missing input", "", missing});  // no input file at all
  for (const RunFailure& c : cases) {
    const std::string input = c.specification.empty() ? "absent.json" : "m.json";
    if (!c.specification.empty()) write_file(input, c.specification);
    write_file("existing.svg", "keep me\n");
    const ProcessResult result = run({"-i", input, "-o", "existing.svg"});
    EXPECT_EQ(result.exit_status, 1) << c.name;
    EXPECT_EQ(result.stderr_text, c.message) << c.name;
    EXPECT_EQ(result.stdout_text, "") << c.name;
    EXPECT_EQ(read_file(path("existing.svg")), "keep me\n") << c.name;

    EXPECT_EQ(run({"-i", input, "-o", "fresh.svg"}).exit_status, 1) << c.name;
    EXPECT_FALSE(fs::exists(path("fresh.svg"))) << c.name << ": no output file may be created";
  }
}

TEST_F(WindowsProgram, ReportsFilesThatCannotBeOpenedWithTheSystemsText) {
  write_file("m.json", kTwoStateMachine);
  fs::create_directory(path("folder"));
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // Windows will not open a folder as a file: a folder given as input fails at its opening.
  const Case cases[] = {
      {{"-i", "folder"}, "Failed to open input file: " + error_text(5) + "\n"},
      {{"-i", "missing\\m.json"}, "Failed to open input file: " + error_text(3) + "\n"},
      {{"-i", "m.json", "-o", "missing\\out.svg"},
       "Failed to open output file: " + error_text(3) + "\n"},
      {{"-i", "m.json", "-o", "folder"}, "Failed to open output file: " + error_text(5) + "\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = run(c.arguments);
    EXPECT_EQ(result.exit_status, 1) << c.arguments.back();
    EXPECT_EQ(result.stderr_text, c.message) << c.arguments.back();
    EXPECT_EQ(result.stdout_text, "") << c.arguments.back();
  }
}

// Every name below the scratch folder, folders included.
std::vector<std::string> names_below(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.push_back(fs::relative(entry.path(), folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Windows takes these for its devices, whatever follows the name: the device would be read or
// written in place of the file, and no file would be made.
TEST_F(WindowsProgram, RefusesAFileNamedLikeADeviceAndMakesNothing) {
  write_file("m.json", kTwoStateMachine);
  fs::create_directory(path("sub"));
  const std::vector<std::string> before = names_below(directory_);
  struct Case {
    bool output;
    std::string name;
    std::string device;
  };
  const Case cases[] = {
      {true, "aux.svg", "AUX"},
      {true, "nul.svg", "NUL"},
      {true, "COM1.svg", "COM1"},
      {true, "con.SVG", "CON"},
      {true, "Lpt9.svg", "LPT9"},
      {true, "prn.svg", "PRN"},
      {true, "nul.tar.svg", "NUL"},
      {true, "nul .svg", "NUL"},
      {true, "aux.svg. ", "AUX"},
      {true, "sub\\Com3.svg", "COM3"},
      {true, "sub/nUl.svg", "NUL"},
      {false, "nul.json", "NUL"},
      {false, "sub\\Con.tar.json", "CON"},
  };
  for (const Case& c : cases) {
    const ProcessResult result =
        c.output ? run({"-i", "m.json", "-o", c.name}) : run({"-i", c.name, "-o", "out.svg"});
    EXPECT_EQ(result.exit_status, 1) << c.name;
    EXPECT_EQ(result.stderr_text, std::string("Failed to open ") + (c.output ? "output" : "input") +
                                      " file: The file name is reserved for the device " +
                                      c.device + "\n")
        << c.name;
    EXPECT_EQ(result.stdout_text, "") << c.name;
    EXPECT_EQ(names_below(directory_), before) << c.name;
  }
}

// A bare device name is the device, as Windows users mean it, to write or to read; a path in the
// namespace that takes names as they are is a file, whatever its name.
TEST_F(WindowsProgram, TakesABareDeviceNameForTheDeviceAndAVerbatimPathForAFile) {
  write_file("m.json", kTwoStateMachine);
  const std::vector<std::string> before = names_below(directory_);
  for (const std::string output : {"NUL", "nul", "nul. "}) {
    const ProcessResult result = run({"-i", "m.json", "-o", output});
    EXPECT_EQ(result.exit_status, 0) << output << result.stderr_text;
    EXPECT_EQ(result.stdout_text, "") << output;
    EXPECT_EQ(names_below(directory_), before) << output;
  }

  // NUL read as the input is an empty one.
  const ProcessResult read = run({"-i", "NUL", "-o", "out.svg"});
  EXPECT_EQ(read.exit_status, 1);
  EXPECT_EQ(read.stderr_text,
            "Malformed machine specification: EOF while parsing a value at line 1 column 0\n");
  EXPECT_EQ(names_below(directory_), before);

  std::string verbatim = "\\\\?\\Z:" + path("nul.svg");
  std::replace(verbatim.begin(), verbatim.end(), '/', '\\');
  const ProcessResult result = run({"-i", "m.json", "-o", verbatim});
  EXPECT_EQ(result.exit_status, 0) << result.stderr_text;
  EXPECT_EQ(read_file(path("nul.svg")).substr(0, 5), "<svg ");
}

TEST_F(WindowsProgram, RejectsCommandLinesWithTheReportsOfAProgramCalledQuillmapExe) {
  struct Case {
    std::vector<std::string> arguments;
    std::string report;
  };
  const Case cases[] = {
      {{},
       "error: the following required arguments were not provided:\n  --input <INPUT>\n\n"
       "Usage: quillmap.exe --input <INPUT>\n\nFor more information, try '--help'.\n"},
      {{"--inptu", "m.json"},
       "error: unexpected argument '--inptu' found\n\n  note: argument '--input' exists\n\n"
       "Usage: quillmap.exe <--input <INPUT>|--output <OUTPUT>>\n\n"
       "For more information, try '--help'.\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = run(c.arguments);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.stderr_text, c.report);
    EXPECT_EQ(result.stdout_text, "");
  }
}

// U+1F600 needs a surrogate pair in UTF-16: the program, its input and its output are all
// named with it, and the name of the program comes back in the usage line.
TEST_F(WindowsProgram, KeepsNamesOutsideTheBasicMultilingualPlane) {
  const std::string smile = "\xF0\x9F\x98\x80";
  const std::string program = path("q" + smile + ".exe");
  fs::copy_file(QUILLMAP_WINDOWS_PROGRAM, program);
  write_file("m" + smile + ".json", kTwoStateMachine);

  const ProcessResult drawn =
      run({"-i", "m" + smile + ".json", "-o", "o" + smile + ".svg"}, program);
  EXPECT_EQ(drawn.exit_status, 0) << drawn.stderr_text;
  EXPECT_EQ(read_file(path("o" + smile + ".svg")).substr(0, 5), "<svg ");

  const ProcessResult rejected = run({"-o", "x.svg"}, program);
  EXPECT_EQ(rejected.exit_status, 2);
  EXPECT_NE(
      rejected.stderr_text.find("Usage: q" + smile + ".exe --input <INPUT> --output <OUTPUT>\n"),
      std::string::npos)
      << rejected.stderr_text;
}

// The checker reads files through the same seam: a name outside the BMP opens, a missing file
// has the system's text, and every line ends with a bare line feed.
TEST_F(WindowsProgram, ChecksFilesAsTheLinuxCheckerDoes) {
  const std::string smile = "\xF0\x9F\x98\x80";
  write_file("good" + smile + ".json", kTwoStateMachine);
  write_file("stray.json", "{\"states\": [[\"a\"]],\n \"start\": \"a\", x}\n");
  const ProcessResult checked =
      run({"good" + smile + ".json", "stray.json", "missing.json"}, QUILLMAP_WINDOWS_CHECK);
  EXPECT_EQ(checked.exit_status, 1);
  EXPECT_EQ(checked.stdout_text,
            "stray.json:2:16: error: Malformed machine specification: key must be a string\n"
            "missing.json: error: Failed to open input file: " +
                error_text(2) + "\n");
  EXPECT_EQ(run({"good" + smile + ".json"}, QUILLMAP_WINDOWS_CHECK).exit_status, 0);
  EXPECT_EQ(run({"--bogus"}, QUILLMAP_WINDOWS_CHECK).exit_status, 2);
}

}  // namespace
}  // namespace quillmap::test
