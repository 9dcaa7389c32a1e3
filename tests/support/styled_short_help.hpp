// The short help as a terminal receives it, for a program called "qm": both the help's
// builder and the program on a pseudo-terminal are held to it.
#pragma once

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

}  // namespace quillmap::test
