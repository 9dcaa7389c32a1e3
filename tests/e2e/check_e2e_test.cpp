/*
 * Runs the quillmap-check program as a child process on small machine documents and compares its
 * exit status and both output streams with the expected text. A test writes its input files into
 * the scratch directory first, then passes their bare names, which the child resolves because it
 * runs there. Findings are expected on standard output, wrong command lines and failed writes on
 * standard error; status 1 means a failed run and 2 a wrong command line. Two tests first ask the
 * library about the same document, so the program is judged only once the document behaves as
 * needed. The --fix tests also compare the files left on disk.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <quillmap/quillmap.hpp>
#include <string>
#include <variant>
#include <vector>

#include "support/process.hpp"
#include "support/sanitizers.hpp"
#include "support/scratch_directory.hpp"

namespace quillmap::test {
namespace {

// Valid and with no warning to give: the start 'a' leads to 'b', the only other state. Tests use
// it as the file that must add neither output nor failure, even with --strict.
constexpr std::string_view kGood =
    R"({"states": [["a", "b"]], "accept": ["b"], "start": "a",)"
    R"( "transitions": [{"type": "straight", "from": "a", "to": "b", "label": "x"}]})";
// A syntax error the reader places where it stopped.
constexpr std::string_view kStrayWord = "{\"states\": [[\"a\"]],\n \"start\": \"a\", x}\n";
// Placed at the comma and at the name of the missing state once failures carry their spans.
constexpr std::string_view kTrailingComma =
    "{\"states\": [[\"a\"]], \"accept\": [], \"start\": \"a\",\n \"transitions\": [],\n}\n";
// The syntax is sound and the states are 'a' and 'b', so the failure comes from looking up 'c'. On
// the second line the opening quote of "c" is the 58th character, which gives the place 2:58.
constexpr std::string_view kUnknownState =
    "{\"states\": [[\"a\", \"b\"]], \"accept\": [], \"start\": \"a\",\n"
    " \"transitions\": [{\"type\": \"straight\", \"from\": \"a\", \"to\": \"c\", \"label\": "
    "\"x\"}]}\n";

// The two leading line feeds end the error line and leave one blank line after it, so a test row
// holds just the first line of the message and this text is appended.
constexpr std::string_view kUsage =
    "\n\nUsage: quillmap-check [--strict] [--fix] FILE...\n\nFor more information, try "
    "'--help'.\n";

class CheckProcess : public ScratchDirectory {
 protected:
  // The child starts in the scratch directory, so bare names find the files written there and come
  // back unchanged in the findings, with no scratch path in the expected text.
  ProcessResult check(std::vector<std::string> arguments) const {
    ProcessOptions options;
    options.executable = QUILLMAP_CHECK_BINARY;
    options.arguments = std::move(arguments);
    options.working_directory = path("");
    return run_process(options);
  }
  // Must run before check in a test that names these files. It writes no missing.json, and the
  // tests rely on that for a file that cannot be opened.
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
    // Holds the message without kUsage. An empty value means that standard error must be empty,
    // not that it is left unchecked.
    std::string_view err;
  };
  // In stray.json the second line is ` "start": "a", x}`, so the x stands at column 16. An option
  // counts before or after the file names, but after "--" the word --strict is looked up as a
  // file. The shortened "--stric" must be refused with status 2, not taken for --strict.
  const Case cases[] = {
      {{"good.json"}, 0, "", ""},
      {{"--strict", "good.json"}, 0, "", ""},
      {{"good.json", "--strict"}, 0, "", ""},
      {{"stray.json"},
       1,
       "stray.json:2:16: error: Malformed machine specification: key must be a string\n",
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
    // Labels a failed expectation with the first argument. The row with no arguments needs the
    // test for empty, because front() on an empty vector is undefined.
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
    const ProcessResult result = check(c.arguments);
    EXPECT_EQ(result.exit_status, c.status) << shown;
    EXPECT_EQ(result.stdout_text, c.out) << shown;
    EXPECT_EQ(result.stderr_text,
              c.err.empty() ? std::string() : std::string(c.err) + std::string(kUsage))
        << shown;
  }
}

TEST_F(CheckProcess, GoesOnPastAFailureAndReportsEveryFileInOrder) {
  write_fixtures();
  // The valid file stands between two failing ones: it must print nothing, and its success must
  // not reset the status that stray.json has already set to 1.
  const ProcessResult result = check({"stray.json", "good.json", "missing.json"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.stdout_text,
            "stray.json:2:16: error: Malformed machine specification: key must be a string\n"
            "missing.json: error: Failed to open input file: No such file or directory (os error "
            "2)\n");
}

TEST_F(CheckProcess, HelpNamesTheFormsOfAFinding) {
  for (const std::string flag : {"--help", "-h"}) {
    // The unknown option after the help flag would give status 2 on its own account if it were
    // looked at first; status 0 shows that help wins.
    const ProcessResult result = check({flag, "--bogus"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.stdout_text.find("Usage: quillmap-check [--strict] [--fix] FILE...\n"),
              std::string::npos);
    EXPECT_NE(result.stdout_text.find("FILE:LINE:COLUMN: fixed: TITLE [KIND]\n"),
              std::string::npos);
    EXPECT_NE(result.stdout_text.find("FILE:LINE:COLUMN: warning: MESSAGE [KIND]\n"),
              std::string::npos);
    EXPECT_EQ(result.stderr_text, "");
  }
}

// A failure with a span is placed at its token, not where the reader stopped after it, and
// names that one place only.
TEST_F(CheckProcess, PlacesAFailureAtItsToken) {
  // Asks the library directly whether this failure carries a span. Without one the place compared
  // below could not be expected, and the test would fail there for a less clear reason.
  const InspectionResult inspected = inspect_machine(kUnknownState);
  const auto* failure = std::get_if<Failure>(&inspected);
  // Has to be an ASSERT: the next line dereferences the pointer, which is null when the result
  // holds something other than a Failure.
  ASSERT_NE(failure, nullptr);
  ASSERT_TRUE(failure->span);
  write_fixtures();
  const ProcessResult result = check({"comma.json", "unknown.json"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.stdout_text,
            "comma.json:2:19: error: Malformed machine specification: trailing comma\n"
            "unknown.json:2:58: error: Unknown end state 'c' (attempting to connect 'a' to 'c') "
            "in `to` of transition 1\n");
}

// The place is the token's, counted as an editor counts it: every kind of line end ends a line,
// and a column is a character, whatever its bytes.
TEST_F(CheckProcess, PlacesEachFaultWhereAnEditorShowsIt) {
  struct Case {
    std::string_view file;
    std::string_view text;
    std::string_view finding;
  };
  // A tab counts as one column: two tabs, seven characters of "start", a colon and a space put the
  // 5 at column 12. In utf8.json the two bytes of the accented letter count once, giving column 44
  // where a count of bytes would give 45. A carriage return followed by a line feed is one line
  // end, so both cr.json and crlf.json place the 5 at 3:10.
  const Case cases[] = {
      {"cr.json", "{\"states\": [[\"a\"]],\r\"accept\": [],\r\"start\": 5}",
       "cr.json:3:10: error: Malformed machine specification: invalid type: integer `5`, "
       "expected a string\n"},
      {"crlf.json", "{\"states\": [[\"a\"]],\r\n\"accept\": [],\r\n\"start\": 5}",
       "crlf.json:3:10: error: Malformed machine specification: invalid type: integer `5`, "
       "expected a string\n"},
      {"tabs.json", "{\n\t\t\"start\": 5}",
       "tabs.json:2:12: error: Malformed machine specification: invalid type: integer `5`, "
       "expected a string\n"},
      {"utf8.json", "{\"states\": [[\"\xc3\xa9\"]], \"accept\": [], \"start\": 5}",
       "utf8.json:1:44: error: Malformed machine specification: invalid type: integer `5`, "
       "expected a string\n"},
      // The line feed that a string may not hold ends line 1 where it stands.
      {"lf.json", "{\"start\": \"a\nb\"}",
       "lf.json:1:13: error: Malformed machine specification: control character "
       "(\\u0000-\\u001F) found while parsing a string\n"},
      // A repeated member is placed at its second key.
      {"twice.json", "{\"start\": \"a\",\n \"start\": \"b\"}",
       "twice.json:2:2: error: Malformed machine specification: duplicate field `start`\n"},
      {"loop.json",
       "{\"states\": [[\"a\"]], \"accept\": [], \"start\": \"a\", \"transitions\": "
       "[[\"straight\", \"a\", \"a\", \"x\"],\n [\"self-arc\", \"q\", \"y\", \"top\"]]}",
       "loop.json:2:15: error: Unknown state 'q' (attempting to connect to itself) in `state` of "
       "transition 2\n"},
      {"start.json",
       "{\"states\": [[\"a\"]], \"accept\": [], \"start\": \"z\", \"transitions\": []}",
       "start.json:1:44: error: Unknown start state 'z' in `start`\n"},
  };
  for (const Case& c : cases) {
    write_file(std::string(c.file), c.text);
    const ProcessResult result = check({std::string(c.file)});
    EXPECT_EQ(result.exit_status, 1) << c.file;
    EXPECT_EQ(result.stdout_text, c.finding) << c.file;
  }
}

// Findings that cannot be written fail the run as the program fails it.
TEST_F(CheckProcess, FailsWhenItsFindingsCannotBeWritten) {
  write_fixtures();
  struct Case {
    std::string_view what;
    OutputTarget target;
    std::string_view err;
  };
  // Writing to /dev/full fails with ENOSPC, and writing to a pipe without a reader fails with
  // EPIPE. The second message can appear only if SIGPIPE does not end the program first.
  const Case cases[] = {
      {"a full disk", OutputTarget::file("/dev/full"),
       "Failed to write to standard output: No space left on device (os error 28)\n"},
      {"a closed pipe", OutputTarget::closed_pipe(),
       "Failed to write to standard output: Broken pipe (os error 32)\n"},
  };
  for (const Case& c : cases) {
    ProcessOptions options;
    options.executable = QUILLMAP_CHECK_BINARY;
    // stray.json supplies the finding that has to be written. It gives status 1 even when writing
    // works, so the text on standard error is what tells a failed write apart.
    options.arguments = {"stray.json", "good.json"};
    options.working_directory = path("");
    options.stdout_target = c.target;
    const ProcessResult result = run_process(options);
    EXPECT_EQ(result.exit_status, 1) << c.what;
    EXPECT_EQ(result.stderr_text, c.err) << c.what;
  }
  // With nothing to report, nothing is written and nothing fails.
  ProcessOptions quiet;
  quiet.executable = QUILLMAP_CHECK_BINARY;
  quiet.arguments = {"good.json"};
  quiet.working_directory = path("");
  // Opening /dev/full succeeds and only writing to it fails, so status 0 here depends on the run
  // having no bytes to write.
  quiet.stdout_target = OutputTarget::file("/dev/full");
  EXPECT_EQ(run_process(quiet).exit_status, 0);
}

// A file too big to hold is a finding of its own; the files after it are checked.
TEST_F(CheckProcess, ReportsAFileTooBigToHoldAndGoesOn) {
  if (kAddressSanitized) GTEST_SKIP() << "address-space limits and the sanitizers do not mix";
  write_fixtures();
  // Sparse: three gigabytes that take no room on the disk.
  {
    std::ofstream huge(path("huge.json"), std::ios::binary);
    // Seeking to the last offset and writing one byte there sets the size to exactly 3 << 30
    // bytes. The enclosing block closes the stream, so the byte is on file before the child
    // starts.
    huge.seekp((3ll << 30) - 1);
    huge.put('}');
  }
  ProcessOptions options;
  options.executable = QUILLMAP_CHECK_BINARY;
  options.arguments = {"stray.json", "huge.json", "unknown.json"};
  options.working_directory = path("");
  // One gigabyte of address space for the child alone: enough for the small files, but a buffer
  // for the three-gigabyte one cannot be had.
  options.limits = {{RLIMIT_AS, 1ul << 30}};
  const ProcessResult result = run_process(options);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.stdout_text,
            "stray.json:2:16: error: Malformed machine specification: key must be a string\n"
            "huge.json: error: Out of memory\n"
            "unknown.json:2:58: error: Unknown end state 'c' (attempting to connect 'a' to 'c') "
            "in `to` of transition 1\n");
  EXPECT_EQ(result.stderr_text, "");
}

// Only --strict makes a warning fail the run.
TEST_F(CheckProcess, GivesWarningsWithTheirKindAndFailsOnThemOnlyWhenStrict) {
  constexpr std::string_view kUnreachable =
      R"({"states": [["a", "b"]], "accept": [], "start": "a", "transitions": []})";
  // 'b' has no transition leading to it, so the document is valid but earns a warning. Checking
  // this in the library first keeps a document without warnings from being blamed on the program.
  const InspectionResult inspected = inspect_machine(kUnreachable);
  const auto* inspection = std::get_if<Inspection>(&inspected);
  ASSERT_NE(inspection, nullptr);
  ASSERT_FALSE(inspection->warnings.empty());
  write_fixtures();
  write_file("unreachable.json", kUnreachable);
  for (const bool strict : {false, true}) {
    std::vector<std::string> arguments = {"unreachable.json", "good.json"};
    if (strict) arguments.insert(arguments.begin(), "--strict");
    const ProcessResult result = check(arguments);
    // The same finding is expected in both rounds; the status alone changes, from 0 to 1 with
    // --strict.
    EXPECT_EQ(result.exit_status, strict ? 1 : 0);
    // At the name of the state once warnings carry spans, at the file alone before.
    EXPECT_TRUE(result.stdout_text.starts_with("unreachable.json:1:") ||
                result.stdout_text.starts_with("unreachable.json: "))
        << result.stdout_text;
    EXPECT_NE(result.stdout_text.find(": warning: "), std::string::npos) << result.stdout_text;
    // good.json comes last and prints nothing, so the output must end with the kind of the
    // warning.
    EXPECT_TRUE(result.stdout_text.ends_with(" [unreachable]\n")) << result.stdout_text;
    EXPECT_EQ(result.stderr_text, "");
  }
}

// An arc cut off at the top of a two-row grid takes the other sweep; on one row the arc is drawn
// straight. Both then leave an unreachable state, which has no fix.
constexpr std::string_view kClippedTop =
    "{\"states\": [[\"idle\", null, \"busy\"], [null, \"done\"]], \"accept\": [], \"start\": "
    "\"idle\",\n \"transitions\": [\n  [\"straight\", \"idle\", \"busy\", \"go\"],\n"
    "  [\"arc\", \"busy\", \"idle\", \"stop\", \"anti-clockwise\"],\n"
    "  [\"straight\", \"busy\", \"done\", \"\"]\n]}\n";
// Written without spaces and without a final line feed, so a fix that laid the document out afresh
// would show up in the comparison. The one arc leads from 'b' to 'a', so 'b' stays out of reach
// however the arc is drawn.
constexpr std::string_view kOneRow =
    "{\"states\":[[\"a\",\"b\"]],\"accept\":[],\"start\":\"a\",\"transitions\":"
    "[[\"arc\",\"b\",\"a\",\"x\",\"anti-clockwise\"]]}";

// Changes the first match only and works on its own copy of the text. The searched text must
// occur: otherwise find gives npos and replace throws std::out_of_range.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// The mask keeps the permission bits and drops the file type. A failed stat gives 0, which matches
// none of the modes the tests expect.
unsigned mode_of(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST_F(CheckProcess, FixWritesEachFixedFileAndSaysWhatItFixed) {
  write_file("top.json", kClippedTop);
  write_file("row.json", kOneRow);
  write_file("good.json", kGood);
  ::chmod(path("top.json").c_str(), 0640);
  const ProcessResult result = check({"--fix", "top.json", "row.json", "good.json"});
  EXPECT_EQ(result.exit_status, 0);
  // The arc in row.json opens at character 62 of its only line. The remaining warning points at
  // "b", character 17, which lies before the edit and so keeps its column in the fixed text.
  EXPECT_EQ(result.stdout_text,
            "top.json:4:3: fixed: Take the other sweep [clipped]\n"
            "row.json:1:62: fixed: Draw it as a straight arrow [clipped]\n"
            "row.json:1:17: warning: no transition leads from the start 'a' to 'b': add one, or "
            "remove the state [unreachable]\n");
  EXPECT_EQ(result.stderr_text, "");
  // The expected text is the input with one word exchanged, so line breaks and spacing elsewhere
  // in the file must survive the fix.
  EXPECT_EQ(read_file(path("top.json")),
            replaced(std::string(kClippedTop), "anti-clockwise", "clockwise"));
  EXPECT_EQ(read_file(path("row.json")),
            replaced(std::string(kOneRow), R"(["arc","b","a","x","anti-clockwise"])",
                     R"(["straight","b","a","x"])"));
  EXPECT_EQ(read_file(path("good.json")), kGood);
  // The mode is kept, and nothing is left beside the files.
  EXPECT_EQ(mode_of(path("top.json")), 0640u);
  // Three files were written above, so a temporary file left behind would raise the count to four.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 3u);
  // Fixed already: nothing to make, and --strict still fails on the warning left.
  const ProcessResult again = check({"--fix", "--strict", "row.json"});
  EXPECT_EQ(again.exit_status, 1);
  EXPECT_EQ(again.stdout_text,
            "row.json:1:17: warning: no transition leads from the start 'a' to 'b': add one, or "
            "remove the state [unreachable]\n");
}

TEST_F(CheckProcess, FixFollowsALinkAndRefusesWhatItCannotWrite) {
  write_file("target.json", kClippedTop);
  // The link's target is a relative name, resolved from the directory that holds the link, so it
  // works wherever the scratch directory is.
  std::filesystem::create_symlink("target.json", path("link.json"));
  const ProcessResult linked = check({"--fix", "link.json"});
  EXPECT_EQ(linked.exit_status, 0);
  EXPECT_EQ(linked.stdout_text, "link.json:4:3: fixed: Take the other sweep [clipped]\n");
  // Replacing the link itself with a new regular file would also give the right content under its
  // name. This line and the read of target.json rule that out.
  EXPECT_TRUE(std::filesystem::is_symlink(path("link.json")));
  EXPECT_EQ(read_file(path("target.json")),
            replaced(std::string(kClippedTop), "anti-clockwise", "clockwise"));

  // Refused as a shell refuses to write it: as root, a read-only file is written all the same.
  write_file("read-only.json", kClippedTop);
  ::chmod(path("read-only.json").c_str(), 0444);
  // Asks the system instead of comparing user ids, since access reports a read-only file as
  // writable to a process with root's rights. The answer picks which of the two outcomes below is
  // expected.
  const bool shell_writes = ::access(path("read-only.json").c_str(), W_OK) == 0;
  const ProcessResult read_only = check({"--fix", "read-only.json"});
  if (shell_writes) {
    EXPECT_EQ(read_only.exit_status, 0);
    EXPECT_EQ(mode_of(path("read-only.json")), 0444u);
  } else {
    EXPECT_EQ(read_only.exit_status, 1);
    EXPECT_EQ(read_only.stdout_text,
              "read-only.json: error: Failed to write fixed file: Permission denied (os error "
              "13)\n");
    // A refused fix must leave the old bytes whole, neither emptied nor half written.
    EXPECT_EQ(read_file(path("read-only.json")), kClippedTop);
  }

  // Nothing opens this FIFO for writing, so a plain blocking open for reading would hang the run.
  // The refusal has to come without waiting for content.
  ASSERT_EQ(::mkfifo(path("pipe.json").c_str(), 0600), 0);
  std::filesystem::create_directory(path("folder.json"));
  const ProcessResult other = check({"--fix", "pipe.json", "folder.json", "missing.json"});
  EXPECT_EQ(other.exit_status, 1);
  EXPECT_EQ(other.stdout_text,
            "pipe.json: error: Failed to write fixed file: not a regular file\n"
            "folder.json: error: Failed to write fixed file: not a regular file\n"
            "missing.json: error: Failed to open input file: No such file or directory (os error "
            "2)\n");
}

}  // namespace
}  // namespace quillmap::test
