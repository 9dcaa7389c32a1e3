// The short help, plain for a program of any name and as a terminal receives it for a program
// called "qm": both the help's builder and the program itself are held to them.
#pragma once

#include <string>
#include <string_view>

namespace quillmap::test {

constexpr std::string_view kStyledShortHelpOfQm =
    "Draws a state transition diagram from a specification file\n\n"
    "\x1b[0m\x1b[1m\x1b[4mUsage:\x1b[0m \x1b[0m\x1b[1mqm\x1b[0m [OPTIONS] "
    "\x1b[0m\x1b[1m--input\x1b[0m <INPUT>\n\n"
    "\x1b[0m\x1b[1m\x1b[4mOptions:\n\x1b[0m"
    "  \x1b[0m\x1b[1m-i\x1b[0m, \x1b[0m\x1b[1m--input\x1b[0m <INPUT>    "
    "The file to read the state machine specification from\n"
    "  \x1b[0m\x1b[1m-o\x1b[0m, \x1b[0m\x1b[1m--output\x1b[0m <OUTPUT>  "
    "The file to write the SVG to\n"
    "  \x1b[0m\x1b[1m-h\x1b[0m, \x1b[0m\x1b[1m--help\x1b[0m             "
    "Print help (see more with '--help')\n"
    "  \x1b[0m\x1b[1m-V\x1b[0m, \x1b[0m\x1b[1m--version\x1b[0m          "
    "Print version\n";

// The short help without styling, for a program called `bin`.
inline std::string plain_short_help(std::string_view bin) {
  std::string text =
      "Draws a state transition diagram from a specification file\n"
      "\n"
      "Usage: ";
  text += bin;
  text +=
      " [OPTIONS] --input <INPUT>\n"
      "\n"
      "Options:\n"
      "  -i, --input <INPUT>    The file to read the state machine specification from\n"
      "  -o, --output <OUTPUT>  The file to write the SVG to\n"
      "  -h, --help             Print help (see more with '--help')\n"
      "  -V, --version          Print version\n";
  return text;
}

}  // namespace quillmap::test
