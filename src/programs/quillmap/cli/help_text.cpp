/*
 * Builds both help texts from the argument table, so a new row appears in them without changes
 * here. The two share the heading and the name column and differ in the descriptions: the short
 * form aligns them in one column, the long form puts them on indented lines below the names.
 */
#include "cli/help_text.hpp"

#include <algorithm>

#include "cli/argument_definitions.hpp"
#include "cli/usage_line.hpp"

namespace quillmap::cli {

namespace {

// Long help texts continue on lines indented like their first line, empty lines included.
constexpr std::string_view long_indent = "          ";

StyledText heading(std::string_view bin) {
  StyledText text;
  append(text, Look::Plain, about_text);
  append(text, Look::Plain, "\n\n");
  append(text, Look::BoldUnderlined, "Usage:");
  append(text, Look::Plain, " ");
  append(text, full_usage(bin));
  append(text, Look::Plain, "\n\n");
  append(text, Look::BoldUnderlined, "Options:\n");
  return text;
}

// "  -i, --input <INPUT>": both names bold, the separator and the value part plain.
void append_names(StyledText& text, const ArgumentDefinition& defined) {
  append(text, Look::Plain, "  ");
  // The braces make a string of two characters; parentheses would select the constructor taking a
  // count and a character.
  append(text, Look::Bold, std::string{'-', defined.short_name});
  append(text, Look::Plain, ", ");
  append_display_form(text, defined.argument);
}

}  // namespace

StyledText short_help(std::string_view bin) {
  std::size_t widest = 0;
  for (const ArgumentDefinition& defined : argument_definitions) {
    // The "  -i, " prefix has the same width in each row, so measuring the display form is enough.
    widest = std::max(widest, display_form(defined.argument).size());
  }
  StyledText text = heading(bin);
  for (const ArgumentDefinition& defined : argument_definitions) {
    append_names(text, defined);
    // The widest form, "--output <OUTPUT>", has 17 characters and gets 2 spaces; "--input <INPUT>"
    // has 15 and gets 17 + 2 - 15 = 4.
    const std::size_t padding = widest + 2 - display_form(defined.argument).size();
    append(text, Look::Plain, std::string(padding, ' '));
    append(text, Look::Plain, defined.short_help);
    append(text, Look::Plain, "\n");
  }
  return text;
}

StyledText long_help(std::string_view bin) {
  StyledText text = heading(bin);
  bool first = true;
  for (const ArgumentDefinition& defined : argument_definitions) {
    // Blank lines go between entries only, as the heading already ends its own line.
    if (!first) append(text, Look::Plain, "\n");
    first = false;
    append_names(text, defined);
    std::string body = "\n";
    body += long_indent;
    for (const char c : defined.long_help) {
      body += c;
      // The "\n\n" in the output option's text therefore yields a middle line that holds just the
      // indent.
      if (c == '\n') body += long_indent;
    }
    body += '\n';
    append(text, Look::Plain, body);
  }
  return text;
}

std::string version_line() {
  std::string line(command_name);
  line += ' ';
  line += command_version;
  line += '\n';
  return line;
}

}  // namespace quillmap::cli
