#include "findings.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "text/char_conversion.hpp"
#include "text/control_escapes.hpp"

namespace quillmap::check {

namespace {

void append_number(std::string& out, std::uint64_t value) {
  char digits[24];
  const auto written = text::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, written.ptr);
}

// "FILE:LINE:COLUMN: " or "FILE: ". Names and messages are written with their control
// characters spelt out, so a finding stays on its line and cannot drive the terminal.
void append_place(std::string& out, std::string_view file, std::optional<std::uint64_t> line,
                  std::optional<std::uint64_t> column) {
  text::append_escaping_terminal_controls(out, file);
  if (line) {
    out += ':';
    append_number(out, *line);
    out += ':';
    append_number(out, column.value_or(0));
  }
  out += ": ";
}

}  // namespace

// One place per finding: the offending token's, as an editor counts it, where it is known,
// else where the reader stopped; the message then leaves out the reader's own "at line L
// column C". An unknown state also says which member names it.
void append_failure(std::string& out, std::string_view file, const Failure& failure) {
  if (failure.span) {
    append_place(out, file, failure.span->line, failure.span->column);
  } else {
    append_place(out, file, failure.line, failure.column);
  }
  out += "error: ";
  text::append_escaping_terminal_controls(out, message_without_place(failure));
  if (const std::string member = unknown_name_place(failure); !member.empty()) {
    out += ' ';
    out += member;
  }
  out += '\n';
}

void append_warnings(std::string& out, std::string_view file, const Inspection& inspection) {
  for (const Warning& warning : inspection.warnings) {
    if (warning.span) {
      append_place(out, file, warning.span->line, warning.span->column);
    } else {
      append_place(out, file, std::nullopt, std::nullopt);
    }
    out += "warning: ";
    text::append_escaping_terminal_controls(out, warning.message);
    out += " [";
    out += warning_kind_name(warning.kind);
    out += "]\n";
  }
}

void append_fixes(std::string& out, std::string_view file, const std::vector<AppliedFix>& fixes) {
  for (const AppliedFix& fix : fixes) {
    if (fix.span) {
      append_place(out, file, fix.span->line, fix.span->column);
    } else {
      append_place(out, file, std::nullopt, std::nullopt);
    }
    out += "fixed: ";
    text::append_escaping_terminal_controls(out, fix.title);
    out += " [";
    out += warning_kind_name(fix.kind);
    out += "]\n";
  }
}

// The tests' problems and the tests that did not pass, in the file's order, each an error at
// its word's (or its problem's) place.
bool append_tests(std::string& out, std::string_view file, const Inspection& inspection) {
  std::vector<std::pair<const Span*, const std::string*>> failed;
  for (const TestProblem& problem : inspection.test_problems) {
    failed.emplace_back(problem.span ? &*problem.span : nullptr, &problem.message);
  }
  for (const MachineTest& test : inspection.tests) {
    if (!test.passed) failed.emplace_back(test.span ? &*test.span : nullptr, &test.message);
  }
  std::stable_sort(failed.begin(), failed.end(), [](const auto& a, const auto& b) {
    const std::uint64_t at_a = a.first != nullptr ? a.first->begin : 0;
    const std::uint64_t at_b = b.first != nullptr ? b.first->begin : 0;
    return at_a < at_b;
  });
  for (const auto& [span, message] : failed) {
    if (span != nullptr) {
      append_place(out, file, span->line, span->column);
    } else {
      append_place(out, file, std::nullopt, std::nullopt);
    }
    out += "error: ";
    text::append_escaping_terminal_controls(out, *message);
    out += " [test]\n";
  }
  return !failed.empty();
}

}  // namespace quillmap::check
