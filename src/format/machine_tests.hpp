// The words a machine's file says it accepts and rejects: its "tests" member, which the drawing
// skips, read from the text on its own when an inspection asks for it. What is not as the
// format has it is a problem of the tests, never a failure of the machine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "format/source_spans.hpp"

namespace quillmap::format {

struct WrittenTest {
  std::string word;
  bool accepted = false;  // listed in "accepted", else in "rejected"
  SourceSpan span;        // the word's string
};

struct TestsProblem {
  std::string message;
  SourceSpan span;
};

struct WrittenTests {
  std::vector<WrittenTest> words;  // in the text's order
  std::vector<TestsProblem> problems;
};

// Reads the "tests" value that stands at `value` in `json`. Spans are byte offsets into `json`;
// their lines and columns are left for the caller to count.
WrittenTests read_tests(std::string_view json, const SourceSpan& value);

}  // namespace quillmap::format
