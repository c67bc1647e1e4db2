#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orv::playback::api {

// Which of the system's sound outputs playback goes to. The choice lasts for the run only: every start of the
// program plays through the system default.
// Thread affinity: the main thread.
class AudioOutputChoice {
  public:
    virtual ~AudioOutputChoice() = default;

    // The outputs the system offers now, by name, in its order; the system default is not among them.
    virtual std::vector<std::string> outputs() = 0;
    // The output playback goes to: none for the system default.
    virtual std::optional<std::string> chosen() const = 0;
    // Sends playback to `output` (none: the system default): at once when sound is playing, else from the next
    // start. False when that output cannot be opened: the one playing stays, and the failure is logged.
    virtual bool choose(const std::optional<std::string>& output) = 0;
};

}  // namespace orv::playback::api
