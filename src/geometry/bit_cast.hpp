// The bits of a value read as another type of the same size: the C++ library's bit_cast where
// it has one (__cpp_lib_bit_cast), else the compiler's builtin that the library's is made of
// (Debian's Emscripten library, libc++ 13, lacks it).
#pragma once

#include <version>

#if defined(__cpp_lib_bit_cast)
#include <bit>
#endif

namespace quillmap::geometry {

#if defined(__cpp_lib_bit_cast)
using std::bit_cast;
#else
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
#endif

}  // namespace quillmap::geometry
