// A typed word as the machine's symbols. At each place the longest symbol written there is
// read, with no going back: with the alphabet `a`, `ab`, `b` the word `ab` is the one symbol
// `ab`, and `a b` is two. Spaces and commas separate symbols and are otherwise passed over;
// `ε` or `λ` standing alone reads no symbol, so either is the empty word.
#include <string>

#include "api/machine_run.hpp"
#include "text/control_escapes.hpp"

namespace quillmap::run {

namespace {

bool is_separator(char c) {
  return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The length of `ε` or `λ` at the start of `rest` when it stands alone there, else 0.
std::size_t silent_at(std::string_view rest) {
  if (rest.size() < 2 || rest[0] != '\xce' || (rest[1] != '\xb5' && rest[1] != '\xbb')) return 0;
  return rest.size() == 2 || is_separator(rest[2]) ? 2 : 0;
}

}  // namespace

std::variant<std::vector<std::uint32_t>, WordError> read_word(const Model& model,
                                                              std::string_view word) {
  std::vector<std::uint32_t> symbols;
  std::size_t at = 0;
  while (at < word.size()) {
    if (is_separator(word[at])) {
      ++at;
      continue;
    }
    const std::string_view rest = word.substr(at);
    bool found = false;
    for (const std::size_t length : model.lengths) {
      if (length > rest.size()) continue;
      const auto symbol = model.symbol_of.find(rest.substr(0, length));
      if (symbol == model.symbol_of.end()) continue;
      symbols.push_back(symbol->second);
      at += length;
      found = true;
      break;
    }
    if (found) continue;
    if (const std::size_t silent = silent_at(rest)) {
      at += silent;
      continue;
    }
    std::size_t end = at;
    while (end < word.size() && !is_separator(word[end])) ++end;
    WordError error;
    error.part = std::string(word.substr(at, end - at));
    error.offset = at;
    // Appended, not assigned: GCC 12 takes assigning one character for an overlapping copy.
    error.message.push_back('`');
    text::append_escaping_controls(error.message, error.part);
    error.message += "` is not a symbol of this machine";
    return error;
  }
  return symbols;
}

}  // namespace quillmap::run
