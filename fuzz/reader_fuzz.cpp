// The specification reader on arbitrary bytes.
//
// Every input is read three times: from memory in one piece, through a source that hands the
// same bytes out in small uneven refills, and through one that fails part-way. The first two
// must agree exactly (buffer boundaries are invisible to the reader), every error from memory
// must carry a position that lies inside the input, and the failing read must end either
// with the error that memory gave or with the read failure's own text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "format/byte_source.hpp"
#include "format/machine_reader.hpp"
#include "format/state_machine.hpp"
#include "fuzz_check.hpp"

namespace quillmap::fuzz {
namespace {

constexpr std::string_view kReadFailure = "Input/output error (os error 5)";

// Refill sizes come from the input's own hash, so a saved input replays the same pieces.
std::uint64_t hash_of(std::string_view bytes) {
  std::uint64_t hash = 1469598103934665603ULL;
  for (const char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 1099511628211ULL;
  }
  return hash;
}

class PieceSource final : public format::ByteSource {
 public:
  // Ends after `stop` bytes, with a read failure when `fails`.
  PieceSource(std::string_view bytes, std::uint64_t seed, std::size_t stop, bool fails)
      : bytes_(bytes.substr(0, stop)), state_(seed | 1), fails_(fails) {}

 protected:
  bool refill() override {
    if (offset_ == bytes_.size()) {
      if (fails_) set_failure(std::string(kReadFailure));
      return false;
    }
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    // Mostly tiny pieces, now and then a large one, so both the byte-at-a-time path and the
    // run scanners meet a boundary everywhere.
    const std::size_t wanted = (state_ & 7) == 0 ? 1 + (state_ >> 8) % 64 : 1 + (state_ >> 8) % 3;
    const std::size_t size = std::min(wanted, bytes_.size() - offset_);
    // A copy in a buffer of its own, so a read past the piece is caught by the sanitizer.
    piece_.assign(bytes_.data() + offset_, bytes_.data() + offset_ + size);
    offset_ += size;
    set_buffer(piece_.data(), piece_.data() + piece_.size());
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t offset_ = 0;
  std::uint64_t state_;
  bool fails_;
  std::vector<char> piece_;
};

void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  out += text;
  out += '"';
  out += std::to_string(text.size());
}

// A text form of the whole machine, accept set sorted, for comparing two reads.
std::string machine_text(const format::StateMachine& machine) {
  std::string out = "states";
  for (std::size_t r = 0; r < machine.row_count(); ++r) {
    out += '[';
    for (const format::NameIndex cell : machine.row(r)) {
      if (cell != format::kNoName) {
        append_quoted(out, machine.name(cell));
      } else {
        out += '-';
      }
    }
    out += ']';
  }
  std::vector<std::string> accept;
  for (const format::NameIndex name : machine.accept) accept.emplace_back(machine.name(name));
  std::sort(accept.begin(), accept.end());
  accept.erase(std::unique(accept.begin(), accept.end()), accept.end());
  out += "accept";
  for (const std::string& name : accept) append_quoted(out, name);
  out += "start";
  append_quoted(out, machine.name(machine.start));
  for (const format::Transition& transition : machine.transitions) {
    switch (transition.variant) {
      case format::Variant::Straight:
        out += "S";
        append_quoted(out, machine.name(transition.from));
        append_quoted(out, machine.name(transition.to));
        append_quoted(out, transition.label);
        break;
      case format::Variant::Arc:
        out += "A";
        append_quoted(out, machine.name(transition.from));
        append_quoted(out, machine.name(transition.to));
        append_quoted(out, transition.label);
        out += std::to_string(static_cast<int>(transition.sweep()));
        break;
      case format::Variant::SelfArc:
        out += "L";
        append_quoted(out, machine.name(transition.from));
        append_quoted(out, transition.label);
        out += std::to_string(static_cast<int>(transition.position()));
        break;
    }
  }
  return out;
}

std::string outcome_text(const format::SpecificationResult& result) {
  if (const auto* error = std::get_if<format::SpecificationError>(&result)) {
    return "error: " + error->text();
  }
  return "machine: " + machine_text(std::get<format::StateMachine>(result));
}

// The number of bytes read when the reader stood at the error's position.
std::size_t offset_of(std::string_view input, const format::SpecificationError& error) {
  std::size_t line_start = 0;
  for (std::uint64_t line = 1; line < error.line; ++line) {
    const std::size_t feed = input.find('\n', line_start);
    if (feed == std::string_view::npos) return std::string_view::npos;
    line_start = feed + 1;
  }
  return line_start + static_cast<std::size_t>(error.column);
}

// The position names a byte that has been read: line L holds at least C bytes.
void check_position(std::string_view input, const format::SpecificationError& error) {
  const std::string text = error.text();
  check(error.line > 0, "an error read from memory has a position", text);
  const std::string suffix =
      " at line " + std::to_string(error.line) + " column " + std::to_string(error.column);
  check(text.size() > suffix.size() && text.ends_with(suffix) &&
            text.substr(0, text.size() - suffix.size()) == error.message,
        "the error text is the message followed by its position", text);
  check(!error.message.empty(), "the message is not empty", text);

  std::size_t line_start = 0;
  for (std::uint64_t line = 1; line < error.line; ++line) {
    const std::size_t feed = input.find('\n', line_start);
    check(feed != std::string_view::npos, "the error's line exists in the input", text);
    line_start = feed + 1;
  }
  const std::size_t line_end = std::min(input.find('\n', line_start), input.size());
  // A line feed that was looked at starts the next line, so the column never covers it.
  check(error.column <= line_end - line_start, "the error's column lies within its line", text);
}

}  // namespace
}  // namespace quillmap::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillmap;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  format::MemorySource memory(input);
  const format::SpecificationResult whole = format::read_specification(memory);
  const std::string expected = fuzz::outcome_text(whole);
  if (const auto* error = std::get_if<format::SpecificationError>(&whole)) {
    fuzz::check_position(input, *error);
  }

  const std::uint64_t seed = fuzz::hash_of(input);
  fuzz::PieceSource pieces(input, seed, input.size(), false);
  const std::string in_pieces = fuzz::outcome_text(format::read_specification(pieces));
  fuzz::check(in_pieces == expected, "reading in pieces gives what reading in one piece gives",
              in_pieces + "\nexpected " + expected);

  const std::size_t stop = static_cast<std::size_t>((seed >> 17) % (input.size() + 1));
  fuzz::PieceSource failing(input, seed >> 5, stop, true);
  const format::SpecificationResult cut = format::read_specification(failing);
  const auto* error = std::get_if<format::SpecificationError>(&cut);
  fuzz::check(error != nullptr, "a read that fails never yields a machine");
  if (error->message == fuzz::kReadFailure) {
    if (error->line > 0) {
      fuzz::check_position(input.substr(0, stop), *error);
    } else {
      // Unpositioned only before the document's first byte or after its last one. The
      // document is whole within the bytes before the failure when a closing bracket put
      // after them is a trailing character: inside the document it would be taken, or
      // fail in some other way.
      const std::string before(input.substr(0, stop));
      const bool blank = before.find_first_not_of(" \t\r\n") == std::string::npos;
      const std::string closed = before + "]";
      format::MemorySource closed_source(closed);
      const format::SpecificationResult probe = format::read_specification(closed_source);
      const auto* after = std::get_if<format::SpecificationError>(&probe);
      const bool whole_before = after != nullptr && after->message == "trailing characters" &&
                                fuzz::offset_of(closed, *after) == stop + 1;
      fuzz::check(blank || whole_before, "a read failure inside the document gets a position",
                  expected);
    }
  } else {
    // The failure may cut short the look past an array or object that places an error; the
    // error then stands where the input stopped.
    const auto* later = std::get_if<format::SpecificationError>(&whole);
    const bool same = "error: " + error->text() == expected;
    const bool cut_while_placing = later != nullptr && later->message == error->message &&
                                   fuzz::offset_of(input, *error) == stop;
    fuzz::check(same || cut_while_placing,
                "a read that fails later ends with the error found before the failure",
                error->text() + "\nexpected " + expected);
  }
  return 0;
}
