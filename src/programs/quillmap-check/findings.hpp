// What quillmap-check says about one machine: a line per finding, in the form compilers and
// editors read ("FILE:LINE:COLUMN: error: MESSAGE", "FILE:LINE:COLUMN: warning: MESSAGE [KIND]").
#pragma once

#include <quillmap/quillmap.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "api/fix_run.hpp"

namespace quillmap::check {

// The failure's line: placed at its span where it has one, else where the reader stopped, else
// at the file alone ("FILE: error: MESSAGE").
void append_failure(std::string& out, std::string_view file, const Failure& failure);

// A line per warning, in the order the inspection gives them; a warning without a span is
// placed at the file alone.
void append_warnings(std::string& out, std::string_view file, const Inspection& inspection);

// A line per fix made, "FILE:LINE:COLUMN: fixed: TITLE [KIND]", placed where its warning was in
// the text the fix was made in.
void append_fixes(std::string& out, std::string_view file, const std::vector<AppliedFix>& fixes);

}  // namespace quillmap::check
