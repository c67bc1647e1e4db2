#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace orv::playback::api {

// The failure of the decoder factories, the decoders and the source bundle reader: a plain English sentence and,
// optionally, the failure that caused it.
class AudioDecodeException : public std::runtime_error {
  public:
    explicit AudioDecodeException(const std::string& message, std::exception_ptr cause = nullptr)
        : std::runtime_error(message), cause_(std::move(cause)) {}

    // Null when there is none.
    const std::exception_ptr& cause() const { return cause_; }

  private:
    std::exception_ptr cause_;
};

}  // namespace orv::playback::api
