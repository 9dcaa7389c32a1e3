// The steps from a machine's bytes to its document, one by one: what the public functions of
// quillmap.hpp are made of, open to the benchmarks and fuzzers that take a step at a time.
#pragma once

#include <optional>
#include <quillmap/quillmap.hpp>
#include <string>

#include "diagram/canvas_ranges.hpp"
#include "diagram/document.hpp"
#include "diagram/system.hpp"
#include "diagram/warnings.hpp"
#include "format/byte_source.hpp"
#include "format/source_spans.hpp"
#include "format/state_machine.hpp"

namespace quillmap {

// The document is the canvas scaled by this factor about (kScaleCentre, kScaleCentre).
inline constexpr double kDocumentScale = 5;
inline constexpr double kScaleCentre = -8;

// What the drawing takes from the system where the library is used (diagram/system.hpp): large
// blocks from platform::map_block and platform::release_block, keys from
// platform::random_bytes. The public functions draw with it.
diagram::System platform_system();

// Reads the machine from `source` into `machine` and draws every state, the start marker and
// every transition onto `canvas`, with the canvas's System. A failure comes back as the
// program's message for it (kind Specification or UnknownState). The canvas borrows names and
// labels from `machine`, which must outlive it.
std::optional<Failure> draw_machine(format::ByteSource& source, format::StateMachine& machine,
                                    diagram::Svg& canvas);
// Reads the machine from `source` into `machine` and writes its document into `document` as
// it draws: the bytes of draw_machine and render_document, without the canvas's instructions
// ever being kept, with `system`. A failure comes back as draw_machine gives it; `document` is
// then untouched. Once the document is written, `machine` keeps only its bytes
// (StateMachine::keep_only_text).
std::optional<Failure> draw_document(format::ByteSource& source, format::StateMachine& machine,
                                     std::string& document,
                                     const diagram::System& system = platform_system());

// Reads the machine from `source` into `machine`, recording in `spans` where its parts stand,
// and draws it as draw_document does while mapping it into `map` and `facts`
// (diagram::DrawingMapper). With `document`, the document is written there as it is drawn, the
// bytes of draw_document; without, none is written and the map's path ranges count instructions
// rather than bytes. A failure comes back as draw_machine gives it, and carries the span of what
// it is about, an unknown state's name included when `spans` records the transitions' ends.
std::optional<Failure> draw_mapped(format::ByteSource& source, format::StateMachine& machine,
                                   format::SourceSpans& spans, std::string* document,
                                   DrawingMap& map, diagram::DrawingFacts& facts);

// Reads the machine of `json` into `machine` without drawing it, when it can be drawn; else the
// failure render_machine gives for it, its span counted as an editor counts it.
std::optional<Failure> read_machine(std::string_view json, format::StateMachine& machine);

// render_machine_fd, drawing with `system` instead of the platform's: for the program run with
// a fixed key (bench/fixed_key_run.cpp).
Result render_machine_fd(int fd, const diagram::System& system) noexcept;

// The name that a machine fails on as an unknown state: the start, or the first transition end
// that names no state.
std::optional<UnknownName> first_unknown_name(const format::StateMachine& machine);
// Its span, in a machine read with `spans`.
std::optional<Span> unknown_state_span(const format::StateMachine& machine,
                                       const format::SourceSpans& spans);
// Gives an unknown state's failure that has no span yet the span of its name, found by reading
// `json`, the text it was drawn from, once more; any other failure is left as it is.
void place_unknown_state(Failure& failure, std::string_view json);

// Scales the drawn canvas by 5 about (-8, -8) and renders the document text, using the canvas
// up as it writes, so the two are never both whole in memory.
std::string render_document(diagram::Svg&& canvas);

}  // namespace quillmap
