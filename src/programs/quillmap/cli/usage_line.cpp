/*
 * Formats arguments for usage lines, help and reports, as styled runs or as a bare string.
 * Contextual lines either fold the path options into one either-or group or list the required
 * input first and then the rest.
 */
#include "cli/usage_line.hpp"

#include <algorithm>

namespace quillmap::cli {

namespace {

bool is_path_option(Argument argument) {
  return argument == Argument::Input || argument == Argument::Output;
}

}  // namespace

void append_display_form(StyledText& text, Argument argument) {
  const ArgumentDefinition& defined = definition(argument);
  append(text, Look::Bold, "--");
  // Right after an append of non-empty text, back() is the run that holds it, so the name stays
  // bold with its dashes.
  text.back().text += defined.long_name;
  if (!defined.value_name.empty()) {
    append(text, Look::Plain, " <");
    text.back().text += defined.value_name;
    text.back().text += '>';
  }
}

// Must spell the same characters as append_display_form, because the short help computes its
// padding from this string's size.
std::string display_form(Argument argument) {
  const ArgumentDefinition& defined = definition(argument);
  std::string form = "--";
  form += defined.long_name;
  if (!defined.value_name.empty()) {
    form += " <";
    form += defined.value_name;
    form += '>';
  }
  return form;
}

StyledText full_usage(std::string_view bin) {
  StyledText text;
  append(text, Look::Bold, bin);
  append(text, Look::Plain, " [OPTIONS] ");
  append_display_form(text, Argument::Input);
  return text;
}

StyledText contextual_usage(std::string_view bin, std::span<const Argument> listed,
                            GroupEntry group_entry) {
  StyledText text;
  append(text, Look::Bold, bin);
  const bool has_path_option = std::any_of(listed.begin(), listed.end(), is_path_option);
  if (group_entry == GroupEntry::Allowed && has_path_option) {
    // Only the first flag in the list is shown, and it stands before the group.
    const auto flag = std::find_if_not(listed.begin(), listed.end(), is_path_option);
    if (flag != listed.end()) {
      append(text, Look::Plain, " ");
      append_display_form(text, *flag);
    }
    append(text, Look::Plain, " <");
    text.back().text += display_form(Argument::Input);
    text.back().text += '|';
    text.back().text += display_form(Argument::Output);
    text.back().text += '>';
    return text;
  }
  append(text, Look::Plain, " ");
  append_display_form(text, Argument::Input);
  for (const Argument argument : listed) {
    // Input already opens the line, so a listed one is skipped and does not appear twice.
    if (argument == Argument::Input) continue;
    append(text, Look::Plain, " ");
    append_display_form(text, argument);
  }
  return text;
}

}  // namespace quillmap::cli
