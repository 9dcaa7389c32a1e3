/*
 * Words the place of a failure from its structured fields: one function cuts from the message the
 * position that `line` and `column` already give, the other says where in the machine an unknown
 * name stands.
 */
#include <charconv>
#include <quillmap/quillmap.hpp>
#include <string>
#include <string_view>

namespace quillmap {

// The result borrows from `failure.message`, so the failure must outlive it.
std::string_view message_without_place(const Failure& failure) noexcept {
  const std::string_view message = failure.message;
  if (!failure.line) return message;
  // " at line L column C", the reader's own ending, with the numbers it was made with.
  char tail[64];
  // The fixed words take 17 of the 64 characters, and two 64-bit numbers at most 20 each.
  char* out = tail;
  const auto put = [&](std::string_view text) {
    text.copy(out, text.size());
    out += text.size();
  };
  put(" at line ");
  out = std::to_chars(out, tail + sizeof tail, *failure.line).ptr;
  put(" column ");
  out = std::to_chars(out, tail + sizeof tail, failure.column.value_or(0)).ptr;
  const std::string_view place(tail, static_cast<std::size_t>(out - tail));
  if (!message.ends_with(place)) return message;
  return message.substr(0, message.size() - place.size());
}

std::string unknown_name_place(const Failure& failure) {
  if (!failure.unknown_name) return {};
  const UnknownName& name = *failure.unknown_name;
  switch (name.member) {
    case NameMember::Start:
      return "in `start`";
    case NameMember::From:
      // Transitions are indexed from 0 but worded from 1.
      return "in `from` of transition " + std::to_string(name.transition + 1);
    case NameMember::To:
      return "in `to` of transition " + std::to_string(name.transition + 1);
    case NameMember::State:
      return "in `state` of transition " + std::to_string(name.transition + 1);
  }
  return {};
}

}  // namespace quillmap
