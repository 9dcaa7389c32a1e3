// The style element every document carries, written once for the tests that spell out whole
// documents.
#pragma once

#include <string_view>

namespace quillmap::test {

constexpr std::string_view kStyleSheet =
    "<style>path{fill:none;stroke:black;stroke-linecap:round}"
    "text{text-anchor:middle;dominant-baseline:middle}"
    ".state{font-size:x-large}.state.final{font-weight:bold}.self-arrow{font-size:small}</style>";

}  // namespace quillmap::test
