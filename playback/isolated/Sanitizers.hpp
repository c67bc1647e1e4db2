#pragma once

namespace orv::playback::isolated {

// Whether this build runs under AddressSanitizer, whose shadow memory is larger than any address-space limit a
// helper could be given.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool UNDER_ADDRESS_SANITIZER = true;
#else
inline constexpr bool UNDER_ADDRESS_SANITIZER = false;
#endif
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr bool UNDER_ADDRESS_SANITIZER = true;
#else
inline constexpr bool UNDER_ADDRESS_SANITIZER = false;
#endif

}  // namespace orv::playback::isolated
