#pragma once

namespace orv::platform::concurrent {

// Thrown at a suspension point (or by a blocking function that sees its stop token) when the job was cancelled.
// It deliberately does not derive from std::exception: `catch (const std::exception&)` never swallows a
// cancellation, so it always reaches the job boundary, which ends the job quietly.
struct CancelledError {
    const char* what() const noexcept { return "The job was cancelled"; }
};

}  // namespace orv::platform::concurrent
