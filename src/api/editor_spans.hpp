// The spans the library hands out count lines and columns as an editor does (text/
// editor_places.hpp), so that every surface shows a fault where an editor shows it.
#pragma once

#include <quillmap/vocabulary.hpp>
#include <string_view>

namespace quillmap {

// Recounts the line and column of every span of the inspection (the map's and the warnings')
// in `json`, the text it was drawn from.
void count_as_editors(std::string_view json, Inspection& inspection);
// The same for the failure's span, if it has one.
void count_as_editors(std::string_view json, Failure& failure);

}  // namespace quillmap
