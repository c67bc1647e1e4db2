#include "playback/queue/PlaybackQueue.hpp"

namespace orv::playback::queue {

std::string_view nameOf(QueueRepeatMode mode) {
    switch (mode) {
        case QueueRepeatMode::OFF:
            return "OFF";
        case QueueRepeatMode::ALL:
            return "ALL";
        case QueueRepeatMode::ONE:
            return "ONE";
    }
    return "OFF";
}

std::string_view nameOf(QueueCompletion completion) {
    switch (completion) {
        case QueueCompletion::ADVANCED:
            return "ADVANCED";
        case QueueCompletion::REPEAT_CURRENT:
            return "REPEAT_CURRENT";
        case QueueCompletion::ENDED:
            return "ENDED";
    }
    return "ENDED";
}

std::ostream& operator<<(std::ostream& out, QueueRepeatMode mode) {
    return out << nameOf(mode);
}

std::ostream& operator<<(std::ostream& out, QueueCompletion completion) {
    return out << nameOf(completion);
}

}  // namespace orv::playback::queue
