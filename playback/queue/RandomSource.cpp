#include "playback/queue/RandomSource.hpp"

#include <mutex>
#include <random>

namespace orv::playback::queue {

RandomSource defaultRandomSource() {
    return [](std::int32_t bound) {
        static std::mutex mutex;  // guards generator
        static std::mt19937 generator{std::random_device{}()};
        std::lock_guard lock(mutex);
        return std::uniform_int_distribution<std::int32_t>(0, bound - 1)(generator);
    };
}

}  // namespace orv::playback::queue
