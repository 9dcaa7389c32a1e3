/*
 * Looks up an argument's table row by using the enumerator's value as the index.
 */
#include "cli/argument_definitions.hpp"

namespace quillmap::cli {

const ArgumentDefinition& definition(Argument argument) {
  return argument_definitions[static_cast<std::size_t>(argument)];
}

}  // namespace quillmap::cli
