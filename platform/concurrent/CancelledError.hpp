#pragma once

#include <stop_token>

namespace orv::platform::concurrent {

// Thrown at a suspension point (or by a blocking function that sees its stop token) when the job was cancelled.
// It deliberately does not derive from std::exception: `catch (const std::exception&)` never swallows a
// cancellation, so it always reaches the job boundary, which ends the job quietly.
struct CancelledError {
    const char* what() const noexcept { return "The job was cancelled"; }
};

// For blocking work between its steps: throws CancelledError once `stop` was requested.
inline void throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested())
        throw CancelledError{};
}

}  // namespace orv::platform::concurrent
