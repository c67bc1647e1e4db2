#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/concurrent/StateFlow.hpp"

namespace orv::playback::api {

// Where playback's sound goes, as the output chooser shows it.
struct AudioOutputState {
    // The output playback goes to: none for the system default.
    std::optional<std::string> inUse;
    // The chosen output that a start of playback could not open, so that the sound went to the system default
    // instead: kept until the user has been told (AudioOutputChoice::failureTold).
    std::optional<std::string> notOpened;
    bool operator==(const AudioOutputState&) const = default;
};

// Which of the system's sound outputs playback goes to. The choice lasts for the run only: every start of the
// program plays through the system default.
// Thread affinity: the main thread.
class AudioOutputChoice {
  public:
    virtual ~AudioOutputChoice() = default;

    // The outputs the system offers now, by name, in its order; the system default is not among them.
    virtual std::vector<std::string> outputs() = 0;
    // The output in use and the output that could not be opened, followed as they change: by a choice, by a start
    // that plays through the system default because the chosen output cannot be opened, and by the loss of the
    // output in use (which goes back to the system default).
    virtual platform::concurrent::StateFlow<AudioOutputState> state() const = 0;
    // Sends playback to `output` (none: the system default): at once when sound is playing, else from the next
    // start. False when that output cannot be opened: the one playing stays, and the failure is logged.
    virtual bool choose(const std::optional<std::string>& output) = 0;
    // The user has been told of state().notOpened: it is cleared.
    virtual void failureTold() = 0;
};

}  // namespace orv::playback::api
