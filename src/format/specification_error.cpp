#include "format/specification_error.hpp"

namespace quillmap::format {

std::string SpecificationError::text() const {
  if (line == 0) return message;
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

}  // namespace quillmap::format
