#include "findings.hpp"

#include <cstdint>
#include <optional>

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

}  // namespace quillmap::check
