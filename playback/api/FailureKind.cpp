#include "playback/api/FailureKind.hpp"

namespace orv::playback::api {

std::optional<FailureKind> failureKindOf(std::uint8_t code) {
    for (const FailureKind kind : FAILURE_KINDS) {
        if (static_cast<std::uint8_t>(kind) == code)
            return kind;
    }
    return std::nullopt;
}

std::string_view nameOf(FailureKind kind) {
    switch (kind) {
        case FailureKind::OTHER:
            return "OTHER";
        case FailureKind::PLAYER_NOT_STARTED:
            return "PLAYER_NOT_STARTED";
        case FailureKind::PLAYER_STOPPED:
            return "PLAYER_STOPPED";
        case FailureKind::PLAYER_NO_ANSWER:
            return "PLAYER_NO_ANSWER";
        case FailureKind::OUT_OF_MEMORY:
            return "OUT_OF_MEMORY";
        case FailureKind::UNSUPPORTED:
            return "UNSUPPORTED";
        case FailureKind::WRONG_FILE_TYPE:
            return "WRONG_FILE_TYPE";
        case FailureKind::MISSING_CHIP:
            return "MISSING_CHIP";
        case FailureKind::UNREADABLE:
            return "UNREADABLE";
        case FailureKind::NO_SUCH_TRACK:
            return "NO_SUCH_TRACK";
        case FailureKind::NO_FILE:
            return "NO_FILE";
        case FailureKind::FILE_GONE:
            return "FILE_GONE";
    }
    return "OTHER";
}

std::ostream& operator<<(std::ostream& out, FailureKind kind) {
    return out << nameOf(kind);
}

}  // namespace orv::playback::api
