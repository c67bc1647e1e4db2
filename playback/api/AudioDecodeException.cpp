/*
 * Maps an exception to a FailureKind by its run-time type, using pointer casts that give null on a
 * mismatch instead of throwing.
 */
#include "playback/api/AudioDecodeException.hpp"

#include <new>

namespace orv::playback::api {

FailureKind failureKindOf(const std::exception& error) {
    if (const auto* decoding = dynamic_cast<const AudioDecodeException*>(&error))
        return decoding->kind();
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr)
        return FailureKind::OUT_OF_MEMORY;
    return FailureKind::OTHER;
}

}  // namespace orv::playback::api
