// An inspection, with or without the warnings and their fixes: render_machine with options draws
// through it when it needs the map, and a fix is verified through it without fixes of its own.
#pragma once

#include <quillmap/vocabulary.hpp>
#include <string_view>

namespace quillmap {

enum class Warnings { Fixed, Found, Left };

InspectionResult inspect(std::string_view json, const Options& options, Warnings warnings) noexcept;

}  // namespace quillmap
