/*
 * Builds the styled reports for rejected command lines. Each report composes its own message and
 * picks a usage line, or none, and then passes both through one shared layout, which adds the
 * "error:" label, an optional note and the closing pointer to --help. Nothing is rendered here:
 * the result stays a list of runs until the caller knows whether its stream takes styling.
 */
#include "cli/error_report.hpp"

#include <string>
#include <vector>

#include "cli/usage_line.hpp"
#include "text/utf8.hpp"

namespace quillmap::cli {

namespace {

// Puts the parts in a fixed order: label and message, note, usage, closing hint. Each optional
// part brings its own leading blank line, so leaving one out leaves no gap.
StyledText layout(const StyledText& message, std::optional<Argument> suggestion,
                  const std::optional<StyledText>& usage) {
  StyledText text;
  append(text, Look::BoldRed, "error:");
  append(text, Look::Plain, " ");
  append(text, message);
  if (suggestion) {
    append(text, Look::Plain, "\n\n  ");
    append(text, Look::Green, "note: ");
    append(text, Look::Plain, "argument '");
    append(text, Look::Green, "--");
    // The run just appended is the green "--", so the name joins it and shares its look.
    text.back().text += definition(*suggestion).long_name;
    append(text, Look::Plain, "' exists");
  }
  if (usage) {
    append(text, Look::Plain, "\n\n");
    append(text, Look::BoldUnderlined, "Usage:");
    append(text, Look::Plain, " ");
    append(text, *usage);
  }
  append(text, Look::Plain, "\n\nFor more information, try '");
  append(text, Look::Bold, "--help");
  append(text, Look::Plain, "'.\n");
  return text;
}

StyledText unexpected_argument_message(std::string_view shown) {
  StyledText message;
  append(message, Look::Plain, "unexpected argument '");
  // Bytes are made valid UTF-8 before they enter the run, so the rendered report does not carry
  // ill-formed input to the terminal.
  append(message, Look::Yellow, text::replace_invalid_utf8(shown));
  append(message, Look::Plain, "' found");
  return message;
}

}  // namespace

StyledText unexpected_long_option_report(std::string_view bin, std::string_view shown,
                                         std::optional<Argument> suggestion,
                                         std::span<const Argument> given) {
  std::vector<Argument> listed(given.begin(), given.end());
  // The suggestion counts as if it had been typed: with nothing given and Input suggested, the
  // usage shows the combined group entry instead of the full line.
  if (suggestion) listed.push_back(*suggestion);
  const StyledText usage =
      listed.empty() ? full_usage(bin) : contextual_usage(bin, listed, GroupEntry::Allowed);
  return layout(unexpected_argument_message(shown), suggestion, usage);
}

StyledText unexpected_argument_report(std::string_view bin, std::string_view shown) {
  return layout(unexpected_argument_message(shown), std::nullopt, full_usage(bin));
}

StyledText unexpected_value_report(std::string_view bin, std::string_view value, Argument flag,
                                   std::span<const Argument> settled) {
  StyledText message;
  append(message, Look::Plain, "unexpected value '");
  append(message, Look::Yellow, text::replace_invalid_utf8(value));
  append(message, Look::Plain, "' for '");
  append(message, Look::Plain, display_form(flag));
  append(message, Look::Plain, "' found; no more were expected");
  std::vector<Argument> listed(settled.begin(), settled.end());
  // The flag joins the settled options. After a settled input the usage reads "quillmap --help
  // <--input <INPUT>|--output <OUTPUT>>"; with nothing settled it reads "quillmap --input <INPUT>
  // --help".
  listed.push_back(flag);
  return layout(message, std::nullopt, contextual_usage(bin, listed, GroupEntry::Allowed));
}

StyledText repeated_argument_report(std::string_view bin, Argument option) {
  StyledText message;
  append(message, Look::Plain, "the argument '");
  append(message, Look::Yellow, display_form(option));
  append(message, Look::Plain, "' cannot be used multiple times");
  return layout(message, std::nullopt, full_usage(bin));
}

StyledText missing_value_report(Argument option) {
  StyledText message;
  append(message, Look::Plain, "a value is required for '");
  append(message, Look::Yellow, display_form(option));
  append(message, Look::Plain, "' but none was supplied");
  return layout(message, std::nullopt, std::nullopt);
}

StyledText missing_required_report(std::string_view bin, std::span<const Argument> given) {
  StyledText message;
  append(message, Look::Plain, "the following required arguments were not provided:\n  ");
  append(message, Look::Green, display_form(Argument::Input));
  // GroupEntry::Never keeps the required option visible by itself: with only an output given, the
  // line is "quillmap --input <INPUT> --output <OUTPUT>", not the either-or group.
  return layout(message, std::nullopt, contextual_usage(bin, given, GroupEntry::Never));
}

StyledText plain_message_report(std::string_view message) {
  StyledText text;
  append(text, Look::Plain, message);
  // Takes command_name because no invoked name is passed in, so this usage line can differ from
  // those of the other reports.
  return layout(text, std::nullopt, full_usage(command_name));
}

}  // namespace quillmap::cli
