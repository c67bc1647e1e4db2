#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

#include "playback/api/FailureKind.hpp"

namespace orv::playback::player {

// What the audio engine tells the controller. The five track reports carry the load generation of the load or
// seek they belong to; the three session reports carry nothing.
namespace reports {

// The track is open and its sound is being produced.
struct Loaded {
    std::int32_t generation = 0;
    bool operator==(const Loaded&) const = default;
};
// The play position, in ms from the track's start.
struct Position {
    std::int32_t generation = 0;
    std::int64_t positionMs = 0;
    bool operator==(const Position&) const = default;
};
// A seek has landed: the sound produced from now on starts at `positionMs`. One for every seek the engine was
// asked for with the generation of its loaded track (a seek that fails gives Failed instead).
struct Sought {
    std::int32_t generation = 0;
    std::int64_t positionMs = 0;
    bool operator==(const Sought&) const = default;
};
// The track, its fade included, has been heard to its end.
struct Ended {
    std::int32_t generation = 0;
    bool operator==(const Ended&) const = default;
};
// Opening, decoding or seeking failed; `message` is a plain English sentence, `kind` what the screens tell.
struct Failed {
    std::int32_t generation = 0;
    std::string message;
    api::FailureKind kind = api::FailureKind::OTHER;
    bool operator==(const Failed&) const = default;
};
// The system interrupted the audio (a call, another program).
struct Interrupted {
    bool operator==(const Interrupted&) const = default;
};
// The interruption ended and the system allows resuming.
struct Resumed {
    bool operator==(const Resumed&) const = default;
};
// The old output device went away.
struct OutputLost {
    bool operator==(const OutputLost&) const = default;
};

}  // namespace reports

using EngineReport = std::variant<reports::Loaded, reports::Position, reports::Sought, reports::Ended, reports::Failed,
                                  reports::Interrupted, reports::Resumed, reports::OutputLost>;

// The generation of a track report; none for the session reports.
std::optional<std::int32_t> generationOf(const EngineReport& report);

// "Loaded(generation=1)", "Position(generation=1, positionMs=500)", "Sought(generation=1, positionMs=500)",
// "Ended(generation=1)",
// "Failed(generation=1, message=..., kind=UNREADABLE)", "Interrupted", "Resumed", "OutputLost".
std::ostream& operator<<(std::ostream& out, const EngineReport& report);
std::string toString(const EngineReport& report);

}  // namespace orv::playback::player
