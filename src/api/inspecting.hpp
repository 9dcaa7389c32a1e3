// An inspection, with or without the warnings and their fixes: render_machine with options draws
// through it when it needs the map, and a fix is verified through it without fixes of its own.
// Measured finds the warnings as Fixed does, without their fixes, and writes no document: the
// inspection's svg is empty, its map's path ranges count instructions rather than bytes, and its
// spans count bytes, not an editor's units; a failure comes back without the span of an unknown
// state's name.
#pragma once

#include <quillmap/vocabulary.hpp>
#include <string_view>

namespace quillmap {

enum class Warnings { Fixed, Measured, Left };

InspectionResult inspect(std::string_view json, const Options& options, Warnings warnings) noexcept;

}  // namespace quillmap
