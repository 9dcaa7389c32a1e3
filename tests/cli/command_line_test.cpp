/*
 * Feeds argument lists to Args::parse and compares the whole outcome, which is either an Args with
 * the two paths or an Exit with its exact text, stream and status. Small builders assemble the
 * expected texts so that a table row states only what differs, and expect_endings runs the rows
 * that must end in an Exit. The rows also pin the order in which problems are found. An option
 * given with a separate value stays pending until something later settles it, so the same mistake
 * can lead to different reports depending on what follows it.
 */
#include "cli/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/styled_short_help.hpp"

namespace quillmap::cli {
namespace {

// Sets only the display name. The texts expected in these tests hold no escape sequences, so they
// rely on the untouched fields leaving styling off.
Environment plain_environment() {
  Environment environment;
  environment.display_name = "quillmap.exe";
  return environment;
}

// The default environment is built afresh for each call, so a test that alters its own copy cannot
// affect another.
ParseOutcome parse(const std::vector<std::string>& arguments,
                   const Environment& environment = plain_environment()) {
  return Args::parse(arguments, environment);
}

// The name passed here has to match the one in plain_environment, because the usage line of the
// help shows the display name.
const std::string short_help_text = test::plain_short_help("quillmap.exe");

// Compared byte for byte. The blank line inside the description of --output keeps its ten spaces
// of indentation, while the blank lines between options are empty.
constexpr std::string_view long_help_text =
    "Draws a state transition diagram from a specification file\n"
    "\n"
    "Usage: quillmap.exe [OPTIONS] --input <INPUT>\n"
    "\n"
    "Options:\n"
    "  -i, --input <INPUT>\n"
    "          The file to read the state machine specification from\n"
    "\n"
    "  -o, --output <OUTPUT>\n"
    "          The file to write the SVG to.\n"
    "          \n"
    "          If not specified, or specified as '-', the SVG will be written to stdout.\n"
    "\n"
    "  -h, --help\n"
    "          Print help (see a summary with '-h')\n"
    "\n"
    "  -V, --version\n"
    "          Print version\n";

// Other tests spell this line out as a literal, so a new version number has to be changed there
// too.
constexpr std::string_view version_text = "quillmap 0.1.0\n";

// Every report ends the same way.
std::string report(std::string_view body) {
  // The body comes without a trailing newline, since the blank line before the closing hint is
  // added here.
  return std::string(body) + "\n\nFor more information, try '--help'.\n";
}

// Expected after operands, unknown short flags and repeated options whatever came before them, and
// after an unknown long option when there is neither a suggestion nor an earlier option that
// counts. It starts with its own blank line so that it can be appended straight to an error line.
constexpr std::string_view full_usage = "\n\nUsage: quillmap.exe [OPTIONS] --input <INPUT>";
// Expected after an unknown long option that resembles --input or --output, or that resembles
// nothing but follows a path option with a value.
constexpr std::string_view group_usage =
    "\n\nUsage: quillmap.exe <--input <INPUT>|--output <OUTPUT>>";

// The quoted part can be shorter than the argument: -xyz is shown as -x, and --bogus=x as --bogus.
// The rest lands before the closing hint and must bring its own blank line.
std::string unexpected(std::string_view shown, std::string_view rest) {
  return report("error: unexpected argument '" + std::string(shown) + "' found" +
                std::string(rest));
}

// Unlike the other reports in these tests, those about a missing value carry no usage line.
std::string missing_input_value() {
  return report("error: a value is required for '--input <INPUT>' but none was supplied");
}

std::string missing_output_value() {
  return report("error: a value is required for '--output <OUTPUT>' but none was supplied");
}

// Takes the long name with its value name, whichever spelling was typed: -ia followed by --input=b
// is still reported as --input <INPUT>.
std::string repeated(std::string_view display) {
  return report("error: the argument '" + std::string(display) + "' cannot be used multiple times" +
                std::string(full_usage));
}

// One argument list with all that the resulting Exit must hold. The tables fill the fields by
// position, so their order matters.
struct EndingCase {
  std::vector<std::string> arguments;
  std::string text;
  Stream stream;
  int status;
};

// Brackets keep empty arguments visible in a failure message: -i followed by an empty string is
// shown as [-i][].
void expect_endings(const std::vector<EndingCase>& cases) {
  for (const EndingCase& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
    // Needs a name of its own, because the pointer taken next refers into it.
    const ParseOutcome outcome = parse(c.arguments);
    const Exit* exit = std::get_if<Exit>(&outcome);
    // Fatal because the following lines dereference the pointer. One accepted row therefore skips
    // the rest of its table, while a wrong text, stream or status lets the loop go on.
    ASSERT_NE(exit, nullptr) << shown << " was accepted";
    EXPECT_EQ(exit->text, c.text) << shown;
    EXPECT_EQ(exit->stream, c.stream) << shown;
    EXPECT_EQ(exit->status, c.status) << shown;
  }
}

// Only the first '=' after the option separates it from its value, so --input=a=b gives a=b and
// -i==b gives =b. A lone '-' is accepted as a value and passed on as it stands. A closing '--'
// after a complete value changes nothing.
TEST(CommandLine, AcceptsEveryWayOfGivingTheTwoPaths) {
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    // No value means that the option was not given, which Args keeps apart from an explicit '-'.
    std::optional<std::string> output;
  };
  const Case cases[] = {
      {{"-ifile"}, "file", std::nullopt},
      {{"-i=file"}, "file", std::nullopt},
      {{"-i", "file"}, "file", std::nullopt},
      {{"--input=file"}, "file", std::nullopt},
      {{"--input", "file"}, "file", std::nullopt},
      {{"--input=a=b"}, "a=b", std::nullopt},
      {{"-i==b"}, "=b", std::nullopt},
      {{"-i", "-"}, "-", std::nullopt},
      {{"-i", "a", "-o", "-"}, "a", "-"},
      {{"-o", "out.svg", "-i", "machine.json"}, "machine.json", "out.svg"},
      {{"-oout.svg", "--input", "machine.json"}, "machine.json", "out.svg"},
      {{"-i", "a", "--"}, "a", std::nullopt},
  };
  for (const Case& c : cases) {
    const ParseOutcome outcome = parse(c.arguments);
    const Args* args = std::get_if<Args>(&outcome);
    // The message reads the first argument, so each row needs at least one.
    ASSERT_NE(args, nullptr) << c.arguments.front();
    EXPECT_EQ(args->input, c.input);
    EXPECT_EQ(args->output, c.output);
  }
}

// Neither path is valid UTF-8: ff and fe cannot occur in it, and c3 needs a continuation byte,
// which '(' is not. Paths must come through unchanged, although reports replace such bytes.
TEST(CommandLine, KeepsPathsAsRawBytes) {
  const ParseOutcome outcome = parse({"-i\xff\xfe", "--output=\xc3(x"});
  const Args* args = std::get_if<Args>(&outcome);
  ASSERT_NE(args, nullptr);
  EXPECT_EQ(args->input, "\xff\xfe");
  EXPECT_EQ(args->output, "\xc3(x");
}

// A cluster of short flags is read from left to right and ends at the first h or V: -hV prints the
// help, -Vh the version, and the x in -hx is never reported. Later arguments are not reported
// either, so --version before an incomplete -i still ends with status 0.
TEST(CommandLine, HelpAndVersionActAtOnce) {
  // An error met earlier wins over a later -h. In the row with the operand extra, the second -i is
  // still pending when extra is rejected, so the report is about the operand and not about the
  // repetition.
  expect_endings({
      {{"-h"}, short_help_text, Stream::Output, 0},
      {{"-i", "machine.json", "-h"}, short_help_text, Stream::Output, 0},
      {{"--help"}, std::string(long_help_text), Stream::Output, 0},
      {{"-V"}, std::string(version_text), Stream::Output, 0},
      {{"--version"}, std::string(version_text), Stream::Output, 0},
      {{"-hV"}, short_help_text, Stream::Output, 0},
      {{"-Vh"}, std::string(version_text), Stream::Output, 0},
      {{"-hx"}, short_help_text, Stream::Output, 0},
      {{"-h", "--bogus"}, short_help_text, Stream::Output, 0},
      {{"--version", "-i"}, std::string(version_text), Stream::Output, 0},
      {{"-i", "a", "-i", "b", "extra", "-h"}, unexpected("extra", full_usage), Stream::Error, 2},
      {{"--bogus", "-h"}, unexpected("--bogus", full_usage), Stream::Error, 2},
  });
}

TEST(CommandLine, ShowsTheDisplayNameInUsageButTheCommandNameInTheVersion) {
  Environment environment = plain_environment();
  // This name does not contain quillmap, so either name turning up in the wrong place fails the
  // test.
  environment.display_name = "qm-copy";
  const ParseOutcome version = parse({"-V"}, environment);
  EXPECT_EQ(std::get<Exit>(version).text, "quillmap 0.1.0\n");
  const ParseOutcome help = parse({"-h"}, environment);
  // The newlines at both ends make the search match a whole line.
  EXPECT_NE(std::get<Exit>(help).text.find("\nUsage: qm-copy [OPTIONS] --input <INPUT>\n"),
            std::string::npos);
}

// An empty value counts as missing, whether attached or given as a separate argument. A known
// option or '--' after -i is not taken as its value, so -i -h reports the missing value instead of
// printing the help. The report names the option that lacks its value, hence --output in -i a -o.
TEST(CommandLine, ReportsAMissingOrEmptyValue) {
  expect_endings({
      {{"-i"}, missing_input_value(), Stream::Error, 2},
      {{"-i="}, missing_input_value(), Stream::Error, 2},
      {{"--input="}, missing_input_value(), Stream::Error, 2},
      {{"-i", ""}, missing_input_value(), Stream::Error, 2},
      {{"-i", "-o", "out.svg"}, missing_input_value(), Stream::Error, 2},
      {{"-i", "-h"}, missing_input_value(), Stream::Error, 2},
      {{"-i", "--version"}, missing_input_value(), Stream::Error, 2},
      {{"-i", "--"}, missing_input_value(), Stream::Error, 2},
      {{"-i", "a", "-i"}, missing_input_value(), Stream::Error, 2},
      {{"-i", "a", "-o"}, missing_output_value(), Stream::Error, 2},
      {{"-i", "a", "--output="}, missing_output_value(), Stream::Error, 2},
  });
}

// Both spellings count as one option. A repetition is reported ahead of the repeated option's own
// empty value, whereas -i a -i, with no second value at all, is reported as a missing value.
TEST(CommandLine, ReportsARepeatedOption) {
  expect_endings({
      {{"-i", "a", "-i", "b"}, repeated("--input <INPUT>"), Stream::Error, 2},
      {{"-ia", "--input=b"}, repeated("--input <INPUT>"), Stream::Error, 2},
      {{"-i", "a", "-i", ""}, repeated("--input <INPUT>"), Stream::Error, 2},
      {{"-o", "x", "-i", "a", "-o", "y"}, repeated("--output <OUTPUT>"), Stream::Error, 2},
      // The second option settles the first, so an empty first value is reported first.
      {{"-i", "", "-i", "b"}, missing_input_value(), Stream::Error, 2},
  });
}

// Everything after '--' is an operand, and as none is accepted, even -i or a second '--' is quoted
// there. Of a short cluster only the first unknown flag is quoted, as a whole character: é is the
// two bytes c3 a9, so both are shown and the rest is left out. An unknown flag after -i is
// reported itself, not the value that -i lacks.
TEST(CommandLine, ReportsUnexpectedOperandsAndShortFlags) {
  expect_endings({
      {{"-i", "a", "extra"}, unexpected("extra", full_usage), Stream::Error, 2},
      {{"-i", "a", "--", "extra"}, unexpected("extra", full_usage), Stream::Error, 2},
      {{"-i", "--", "a"}, unexpected("a", full_usage), Stream::Error, 2},
      {{"-i", "a", "--", "--"}, unexpected("--", full_usage), Stream::Error, 2},
      {{"--", "-i", "a"}, unexpected("-i", full_usage), Stream::Error, 2},
      {{"-"}, unexpected("-", full_usage), Stream::Error, 2},
      {{"a"}, unexpected("a", full_usage), Stream::Error, 2},
      {{"-xyz"}, unexpected("-x", full_usage), Stream::Error, 2},
      {{"-5"}, unexpected("-5", full_usage), Stream::Error, 2},
      {{"-H"}, unexpected("-H", full_usage), Stream::Error, 2},
      {{"-="}, unexpected("-=", full_usage), Stream::Error, 2},
      {{"-\xc3\xa9t\xc3\xa9"}, unexpected("-\xc3\xa9", full_usage), Stream::Error, 2},
      {{"-i", "-x"}, unexpected("-x", full_usage), Stream::Error, 2},
      // The path option has its value, so the operand after it belongs to nobody.
      {{"-ia", "b"}, unexpected("b", full_usage), Stream::Error, 2},
  });
}

// A lone ff becomes one replacement character (ef bf bd), and so does the cut-off sequence e2 82
// as a whole. A flag before the bad byte is handled first: -x is rejected by itself, and -h prints
// the help.
TEST(CommandLine, ShowsUndecodableArgumentsWithReplacementCharacters) {
  // The literals are split so that the letter a after a hex escape is not read as one more digit
  // of it.
  expect_endings({
      {{"\xff"
        "a\xe2\x82"},
       unexpected("\xef\xbf\xbd"
                  "a\xef\xbf\xbd",
                  full_usage),
       Stream::Error,
       2},
      // An undecodable cluster is rejected from the first undecodable byte on, as a whole.
      {{"-\xff"
        "ab"},
       unexpected("-\xef\xbf\xbd"
                  "ab",
                  full_usage),
       Stream::Error,
       2},
      {{"-x\xff"}, unexpected("-x", full_usage), Stream::Error, 2},
      {{"-h\xff"}, short_help_text, Stream::Output, 0},
      {{"--in\xffput"},
       unexpected("--in\xef\xbf\xbdput",
                  "\n\n  note: argument '--input' exists" + std::string(group_usage)),
       Stream::Error,
       2},
      {{"--help=\xfe"},
       report("error: unexpected value '\xef\xbf\xbd' for '--help' found; no more were expected"
              "\n\nUsage: quillmap.exe --input <INPUT> --help"),
       Stream::Error,
       2},
  });
}

// The usage depends on the suggestion and on the options given so far. A suggested flag is shown
// after the required --input, or ahead of the group once a path option has been given. Here a
// pending option counts if it got a value, even an empty one. Case matters: --Input is one letter
// off and finds --input, while --INPUT finds nothing.
TEST(CommandLine, ReportsUnknownLongOptionsWithSuggestionAndContextualUsage) {
  const std::string note_input = "\n\n  note: argument '--input' exists";
  expect_endings({
      {{"--inptu", "machine.json"},
       unexpected("--inptu", note_input + std::string(group_usage)),
       Stream::Error,
       2},
      {{"--Input", "a"},
       unexpected("--Input", note_input + std::string(group_usage)),
       Stream::Error,
       2},
      {{"--hlp"},
       unexpected("--hlp",
                  "\n\n  note: argument '--help' exists\n\nUsage: quillmap.exe "
                  "--input <INPUT> --help"),
       Stream::Error,
       2},
      {{"--vers"},
       unexpected("--vers",
                  "\n\n  note: argument '--version' exists\n\nUsage: quillmap.exe "
                  "--input <INPUT> --version"),
       Stream::Error,
       2},
      {{"-o", "x", "--hlp"},
       unexpected("--hlp",
                  "\n\n  note: argument '--help' exists\n\nUsage: quillmap.exe "
                  "--help <--input <INPUT>|--output <OUTPUT>>"),
       Stream::Error,
       2},
      {{"--outzz"},
       unexpected("--outzz", "\n\n  note: argument '--output' exists" + std::string(group_usage)),
       Stream::Error,
       2},
      {{"--bogus"}, unexpected("--bogus", full_usage), Stream::Error, 2},
      {{"--bogus=x"}, unexpected("--bogus", full_usage), Stream::Error, 2},
      {{"--=x"}, unexpected("--", full_usage), Stream::Error, 2},
      {{"--INPUT"}, unexpected("--INPUT", full_usage), Stream::Error, 2},
      {{"-i", "a", "--bogus"}, unexpected("--bogus", group_usage), Stream::Error, 2},
      {{"-i", "", "--bogus"}, unexpected("--bogus", group_usage), Stream::Error, 2},
      {{"-o", "x", "--bogus"}, unexpected("--bogus", group_usage), Stream::Error, 2},
      // A pending option without its value does not count.
      {{"-i", "--bogus"}, unexpected("--bogus", full_usage), Stream::Error, 2},
  });
}

// An empty value is still an attached value, so --help= is an error and does not print the help.
// Only the first '=' splits, so --version=1=2 quotes 1=2.
TEST(CommandLine, ReportsAValueAttachedToAFlag) {
  // Takes just the part of the usage after the program name, unlike the usage constants, which
  // bring the name and a blank line.
  const auto unexpected_value = [](std::string_view value, std::string_view flag,
                                   std::string_view usage) {
    return report("error: unexpected value '" + std::string(value) + "' for '" + std::string(flag) +
                  "' found; no more were expected\n\nUsage: quillmap.exe " + std::string(usage));
  };
  // In -i a -o b, reading -o settles -i, so one option counts and the group appears. An attached
  // value as in -ia counts at once.
  expect_endings({
      {{"--help=x"}, unexpected_value("x", "--help", "--input <INPUT> --help"), Stream::Error, 2},
      {{"--help="}, unexpected_value("", "--help", "--input <INPUT> --help"), Stream::Error, 2},
      {{"--version="},
       unexpected_value("", "--version", "--input <INPUT> --version"),
       Stream::Error,
       2},
      {{"--version=1=2"},
       unexpected_value("1=2", "--version", "--input <INPUT> --version"),
       Stream::Error,
       2},
      // Only settled options count; "-i a" is still pending here.
      {{"-i", "a", "--help=x"},
       unexpected_value("x", "--help", "--input <INPUT> --help"),
       Stream::Error,
       2},
      {{"-i", "a", "-o", "b", "--help=x"},
       unexpected_value("x", "--help", "--help <--input <INPUT>|--output <OUTPUT>>"),
       Stream::Error,
       2},
      {{"-ia", "--version=x"},
       unexpected_value("x", "--version", "--version <--input <INPUT>|--output <OUTPUT>>"),
       Stream::Error,
       2},
      // Reported as soon as read: the pending option is never settled.
      {{"-i", "--help=x"},
       unexpected_value("x", "--help", "--input <INPUT> --help"),
       Stream::Error,
       2},
  });
}

// An output that was given is listed after --input in the usage, by its value name and not by the
// path typed.
TEST(CommandLine, ReportsTheMissingInput) {
  // Ends without a newline so that the output option can be appended to the usage line.
  const std::string missing =
      "error: the following required arguments were not provided:\n"
      "  --input <INPUT>\n\nUsage: quillmap.exe --input <INPUT>";
  expect_endings({
      {{}, report(missing), Stream::Error, 2},
      {{"--"}, report(missing), Stream::Error, 2},
      {{"-o", "out.svg"}, report(missing + " --output <OUTPUT>"), Stream::Error, 2},
      {{"--output=out.svg", "--"}, report(missing + " --output <OUTPUT>"), Stream::Error, 2},
  });
}

// The message comes ready-made, without any parsing. The environment says quillmap.exe, yet this
// usage line must show quillmap.
TEST(CommandLine, ThePlainMessageReportUsesTheCommandName) {
  const Exit exit = usage_error_exit("The following required argument was not provided: input",
                                     plain_environment());
  EXPECT_EQ(exit.text,
            "error: The following required argument was not provided: input\n"
            "\n"
            "Usage: quillmap [OPTIONS] --input <INPUT>\n"
            "\n"
            "For more information, try '--help'.\n");
  EXPECT_EQ(exit.stream, Stream::Error);
  EXPECT_EQ(exit.status, 2);
}

// Only the status is compared, since the point is that parsing ends with a usage error at these
// sizes.
TEST(CommandLine, SurvivesHugeAndBinaryArguments) {
  std::string binary;
  // The values run from 1 to 255 and start over: i = 254 gives 255 and i = 255 gives 1. Zero is
  // left out because it cannot occur inside a command-line argument.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>(i % 255 + 1);
  // Behind a single '-', the binary text starts with byte 1, an unknown flag, so the cluster is
  // rejected before its h or V could act.
  const std::vector<std::vector<std::string>> cases = {
      {std::string(1 << 20, 'x')},
      {"--" + std::string(1 << 20, 'i')},
      {"-" + std::string(1 << 20, '\xff')},
      {"--help=" + std::string(1 << 20, '\x80')},
      {binary},
      {"--" + binary},
      {"-" + binary},
  };
  for (const auto& arguments : cases) {
    const ParseOutcome outcome = parse(arguments);
    ASSERT_TRUE(std::holds_alternative<Exit>(outcome));
    EXPECT_EQ(std::get<Exit>(outcome).status, 2);
  }
}

}  // namespace
}  // namespace quillmap::cli
