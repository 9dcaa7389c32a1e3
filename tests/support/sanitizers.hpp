// Whether this build carries AddressSanitizer, whose shadow memory and quarantines make
// resident sizes meaningless and address-space limits impossible to meet.
#pragma once

namespace quillmap::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitized = true;
#else
inline constexpr bool kAddressSanitized = false;
#endif
#else
inline constexpr bool kAddressSanitized = false;
#endif

}  // namespace quillmap::test
