// Usage lines: the full one of the help text and the contextual ones of error reports.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/argument_definitions.hpp"
#include "cli/styled_text.hpp"

namespace quillmap::cli {

// "--input <INPUT>", "--output <OUTPUT>", "--help", "--version".
std::string display_form(Argument argument);

// The display form as it appears in usage lines and option lists: the long name bold, the
// value part plain.
void append_display_form(StyledText& text, Argument argument);

// "{bin} [OPTIONS] --input <INPUT>".
StyledText full_usage(std::string_view bin);

// Whether an input or output among the listed arguments collapses into the combined group
// entry "<--input <INPUT>|--output <OUTPUT>>".
enum class GroupEntry { Allowed, Never };

// {bin} and entries drawn from the arguments the command line has shown so far.
StyledText contextual_usage(std::string_view bin, std::span<const Argument> listed,
                            GroupEntry group_entry);

}  // namespace quillmap::cli
