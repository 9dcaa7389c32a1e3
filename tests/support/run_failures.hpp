// Machines whose runs fail after the input was opened, each with the one line it is reported
// with: the same on every system, since no system text is in them.
#pragma once

#include <string_view>

namespace quillmap::test {

struct RunFailure {
  const char* name;
  std::string_view specification;
  std::string_view message;
};

inline constexpr RunFailure kRunFailures[] = {
    {"not json", "{\"states\": [}",
     "Malformed machine specification: expected value at line 1 column 13\n"},
    {"empty file", "\n",
     "Malformed machine specification: EOF while parsing a value at line 2 column 0\n"},
    {"line breaks only", "\r\n\r\n",
     "Malformed machine specification: EOF while parsing a value at line 3 column 0\n"},
    {"no states", R"({"states": [[null]], "accept": [], "start": "s", "transitions": []})",
     "Unknown start state 's'\n"},
    {"unknown start", R"({"states": [["a"]], "accept": ["s"], "start": "s", "transitions": []})",
     "Unknown start state 's'\n"},
    {"unknown from",
     R"({"states": [["a"]], "accept": [], "start": "a", "transitions": [["straight", "p", "q", ""]]})",
     "Unknown start state 'p' (attempting to connect 'p' to 'q')\n"},
    {"unknown to",
     R"({"states": [["a"]], "accept": [], "start": "a", "transitions": [["arc", "a", "q", "", "clockwise"], ["straight", "x", "y", ""]]})",
     "Unknown end state 'q' (attempting to connect 'a' to 'q')\n"},
    {"unknown self",
     R"({"states": [["a"]], "accept": [], "start": "a", "transitions": [["self-arc", "b&<", "", "top"]]})",
     "Unknown state 'b&<' (attempting to connect to itself)\n"},
    {"unknown self, outside the Basic Multilingual Plane",
     R"({"states": [["a"]], "accept": [], "start": "a", "transitions": [["self-arc", "\ud83d\ude00ß", "", "top"]]})",
     "Unknown state '\xF0\x9F\x98\x80\xC3\x9F' (attempting to connect to itself)\n"},
    // A name's control characters are written out, so it can neither break the line nor
    // clear the screen and retitle the terminal.
    {"start with terminal commands",
     R"({"states": [["a"]], "accept": [], "start": "\u001b[2J\u001b]0;owned\u0007", "transitions": []})",
     "Unknown start state '\\u{1b}[2J\\u{1b}]0;owned\\u{7}'\n"},
    {"name with a line feed",
     R"({"states": [["a"]], "accept": [], "start": "a", "transitions": [["straight", "a", "line\nfeed", ""]]})",
     "Unknown end state 'line\\nfeed' (attempting to connect 'a' to 'line\\nfeed')\n"},
};

}  // namespace quillmap::test
