// An inspection, with or without the warnings: render_machine with options draws through it
// when it needs the map.
#pragma once

#include <quillmap/vocabulary.hpp>
#include <string_view>

namespace quillmap {

enum class Warnings { Found, Left };

InspectionResult inspect(std::string_view json, const Options& options, Warnings warnings) noexcept;

}  // namespace quillmap
