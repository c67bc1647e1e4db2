#include "playback/queue/PlaybackQueue.hpp"

namespace orv::playback::queue {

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

std::ostream& operator<<(std::ostream& out, QueueCompletion completion) {
    return out << nameOf(completion);
}

}  // namespace orv::playback::queue
