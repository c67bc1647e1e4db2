#pragma once

#include <exception>
#include <stdexcept>
#include <string>

#include "playback/api/FailureKind.hpp"

namespace orv::playback::api {

// The failure of the decoder factories, the decoders and the source bundle reader: a plain English sentence, the
// kind of failure the player screens tell, and, optionally, the failure that caused it.
class AudioDecodeException : public std::runtime_error {
  public:
    AudioDecodeException(const std::string& message, FailureKind kind, std::exception_ptr cause = nullptr)
        : std::runtime_error(message), kind_(kind), cause_(std::move(cause)) {}

    FailureKind kind() const { return kind_; }
    // Null when there is none.
    const std::exception_ptr& cause() const { return cause_; }

  private:
    FailureKind kind_;
    std::exception_ptr cause_;
};

// The kind of any failure a track's load or decoding may end in: an AudioDecodeException's own, OUT_OF_MEMORY for
// std::bad_alloc, else OTHER.
FailureKind failureKindOf(const std::exception& error);

}  // namespace orv::playback::api
