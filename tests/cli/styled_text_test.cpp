/*
 * Checks when escape sequences are added to the texts and where they go. One table asks
 * styling_enabled directly, while the other tests go through Args::parse or usage_error_exit with
 * a terminal environment and so cover the decision and the marking together. In the expected
 * strings each styled run starts with a reset and ends with one, so no style leaks into the plain
 * text around it.
 */
#include "cli/styled_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.hpp"
#include "support/styled_short_help.hpp"

namespace quillmap::cli {
namespace {

// Only the exact value dumb turns styling off. Another case, a trailing space, an empty value or
// an absent one leaves it on.
TEST(Styling, IsOnOnlyForATerminalThatWantsIt) {
  struct Case {
    bool terminal;
    std::optional<std::string> term;
    bool no_color;
    bool styled;
  };
  const Case cases[] = {
      {true, std::nullopt, false, true}, {true, "xterm-256color", false, true},
      {true, "", false, true},           {true, "Dumb", false, true},
      {true, "dumb ", false, true},      {true, "dumb", false, false},
      {true, "xterm", true, false},  // NO_COLOR counts when present, even empty
      {false, "xterm", false, false},
  };
  for (const Case& c : cases) {
    // An absent value is printed as a word of its own, so a failure message tells it from an empty
    // one.
    EXPECT_EQ(styling_enabled(c.terminal, c.term, c.no_color), c.styled)
        << c.terminal << " " << c.term.value_or("<absent>") << " " << c.no_color;
  }
}

// The display name has to be qm, because the styled short help it is compared with was written for
// that name.
Environment terminal_environment() {
  Environment environment;
  environment.display_name = "qm";
  environment.output_is_terminal = true;
  environment.error_is_terminal = true;
  environment.term = "xterm";
  return environment;
}

// Suits only arguments that end in an Exit, as std::get throws when they are accepted. The text is
// returned by value because the outcome is a temporary.
std::string ending_text(const std::vector<std::string>& arguments,
                        const Environment& environment = terminal_environment()) {
  return std::get<Exit>(Args::parse(arguments, environment)).text;
}

TEST(Styling, MarksTheShortHelp) {
  EXPECT_EQ(ending_text({"-h"}), test::kStyledShortHelpOfQm);
}

// Option names are bold, while value names such as <OUTPUT> and the descriptions stay plain.
TEST(Styling, MarksTheLongHelpNamesOnly) {
  const std::string text = ending_text({"--help"});
  EXPECT_NE(text.find("  \x1b[0m\x1b[1m-o\x1b[0m, \x1b[0m\x1b[1m--output\x1b[0m <OUTPUT>\n"
                      "          The file to write the SVG to.\n          \n"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with("\x1b[0m\x1b[1m--version\x1b[0m\n          Print version\n"));
}

// The codes are 1 for bold, 4 for underline, 31 for red, 32 for green and 33 for yellow. Yellow
// marks the rejected input, green the suggested or missing option. The group in the usage stays
// plain, and so does the flag named after an unexpected value.
TEST(Styling, MarksEveryPartOfAReport) {
  EXPECT_EQ(ending_text({"-o", "x", "--inptu"}),
            "\x1b[0m\x1b[1m\x1b[31merror:\x1b[0m unexpected argument '"
            "\x1b[0m\x1b[33m--inptu\x1b[0m' found\n\n"
            "  \x1b[0m\x1b[32mnote: \x1b[0margument '\x1b[0m\x1b[32m--input\x1b[0m' exists\n\n"
            "\x1b[0m\x1b[1m\x1b[4mUsage:\x1b[0m \x1b[0m\x1b[1mqm\x1b[0m "
            "<--input <INPUT>|--output <OUTPUT>>\n\n"
            "For more information, try '\x1b[0m\x1b[1m--help\x1b[0m'.\n");
  EXPECT_EQ(ending_text({"-o", "x"}),
            "\x1b[0m\x1b[1m\x1b[31merror:\x1b[0m the following required arguments were not "
            "provided:\n  \x1b[0m\x1b[32m--input <INPUT>\x1b[0m\n\n"
            "\x1b[0m\x1b[1m\x1b[4mUsage:\x1b[0m \x1b[0m\x1b[1mqm\x1b[0m "
            "\x1b[0m\x1b[1m--input\x1b[0m <INPUT> \x1b[0m\x1b[1m--output\x1b[0m <OUTPUT>\n\n"
            "For more information, try '\x1b[0m\x1b[1m--help\x1b[0m'.\n");
  // An empty quoted value is still a styled run.
  EXPECT_EQ(ending_text({"--help="}),
            "\x1b[0m\x1b[1m\x1b[31merror:\x1b[0m unexpected value '\x1b[0m\x1b[33m\x1b[0m' for "
            "'--help' found; no more were expected\n\n"
            "\x1b[0m\x1b[1m\x1b[4mUsage:\x1b[0m \x1b[0m\x1b[1mqm\x1b[0m "
            "\x1b[0m\x1b[1m--input\x1b[0m <INPUT> \x1b[0m\x1b[1m--help\x1b[0m\n\n"
            "For more information, try '\x1b[0m\x1b[1m--help\x1b[0m'.\n");
  EXPECT_EQ(ending_text({"-i", "a", "-i", "b"}),
            "\x1b[0m\x1b[1m\x1b[31merror:\x1b[0m the argument '\x1b[0m\x1b[33m--input "
            "<INPUT>\x1b[0m' cannot be used multiple times\n\n"
            "\x1b[0m\x1b[1m\x1b[4mUsage:\x1b[0m \x1b[0m\x1b[1mqm\x1b[0m [OPTIONS] "
            "\x1b[0m\x1b[1m--input\x1b[0m <INPUT>\n\n"
            "For more information, try '\x1b[0m\x1b[1m--help\x1b[0m'.\n");
}

// Help goes to standard output and errors to standard error, so each text must obey the flag of
// its own stream even when the other one differs.
TEST(Styling, FollowsTheStreamThatReceivesTheText) {
  Environment environment = terminal_environment();
  environment.error_is_terminal = false;
  EXPECT_EQ(ending_text({"-i"}, environment),
            "error: a value is required for '--input <INPUT>' but none was supplied\n\n"
            "For more information, try '--help'.\n");
  EXPECT_NE(ending_text({"-h"}, environment).find('\x1b'), std::string::npos);

  // Starts again from both terminals. Otherwise the error flag would still be off and the last
  // check would find no escape sequence.
  environment = terminal_environment();
  environment.output_is_terminal = false;
  EXPECT_EQ(ending_text({"-h"}, environment).find('\x1b'), std::string::npos);
  EXPECT_NE(ending_text({"-i"}, environment).find('\x1b'), std::string::npos);

  // The version line is never styled.
  EXPECT_EQ(ending_text({"-V"}), "quillmap 0.1.0\n");
}

// The usage shows quillmap although the display name is qm.
TEST(Styling, MarksThePlainMessageReportButNotItsMessage) {
  EXPECT_EQ(usage_error_exit("The following required argument was not provided: input",
                             terminal_environment())
                .text,
            "\x1b[0m\x1b[1m\x1b[31merror:\x1b[0m The following required argument was not "
            "provided: input\n\n"
            "\x1b[0m\x1b[1m\x1b[4mUsage:\x1b[0m \x1b[0m\x1b[1mquillmap\x1b[0m [OPTIONS] "
            "\x1b[0m\x1b[1m--input\x1b[0m <INPUT>\n\n"
            "For more information, try '\x1b[0m\x1b[1m--help\x1b[0m'.\n");
}

}  // namespace
}  // namespace quillmap::cli
