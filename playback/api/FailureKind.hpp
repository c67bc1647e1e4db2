#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

namespace orv::playback::api {

// What went wrong when a track could not be played, as the player screens tell it; the failure's English sentence
// keeps the details for the log. Set where the failure happens and carried with it (AudioDecodeException, the
// decoder helper's FAILURE reply, the engine's Failed report, PlaybackError), never read back from the sentence.
// The numbers cross the socket to the decoder helper.
enum class FailureKind : std::uint8_t {
    // Any other reason (a library's own sentence, a file the system refuses to read): the screens show the sentence
    // as it came.
    OTHER = 0,
    // The decoder helper could not be started.
    PLAYER_NOT_STARTED = 1,
    // The decoder helper died, closed its connection or sent nonsense; or the decoder was used after its end.
    PLAYER_STOPPED = 2,
    // The decoder helper did not answer in time.
    PLAYER_NO_ANSWER = 3,
    // The decoder ran out of memory.
    OUT_OF_MEMORY = 4,
    // No decoder takes the file.
    UNSUPPORTED = 5,
    // The file is not of the kind its decoder plays (game-music-emu's wrong file type).
    WRONG_FILE_TYPE = 6,
    // The file needs a sound chip that no decoder here emulates.
    MISSING_CHIP = 7,
    // The file is damaged, cut short, or not what its first bytes say.
    UNREADABLE = 8,
    // The file holds no song of the track's number.
    NO_SUCH_TRACK = 9,
    // There is no file for the track: it left the catalog, or the engine holds no bytes for it.
    NO_FILE = 10,
    // The track's file is no longer where the library keeps it (an added file deleted, say).
    FILE_GONE = 11,
};

inline constexpr std::array FAILURE_KINDS{
    FailureKind::OTHER,           FailureKind::PLAYER_NOT_STARTED,
    FailureKind::PLAYER_STOPPED,  FailureKind::PLAYER_NO_ANSWER,
    FailureKind::OUT_OF_MEMORY,   FailureKind::UNSUPPORTED,
    FailureKind::WRONG_FILE_TYPE, FailureKind::MISSING_CHIP,
    FailureKind::UNREADABLE,      FailureKind::NO_SUCH_TRACK,
    FailureKind::NO_FILE,         FailureKind::FILE_GONE,
};

// The kind of number `code`, or none when no kind has it.
std::optional<FailureKind> failureKindOf(std::uint8_t code);
// The entry's name, "UNREADABLE".
std::string_view nameOf(FailureKind kind);
std::ostream& operator<<(std::ostream& out, FailureKind kind);

}  // namespace orv::playback::api
