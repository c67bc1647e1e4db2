#include "playback/api/TimingPolicy.hpp"

#include <stdexcept>

namespace orv::playback::api {

TimingPolicy::TimingPolicy(std::int64_t defaultLengthMs, std::int64_t defaultFadeMs)
    : defaultLengthMs_(defaultLengthMs), defaultFadeMs_(defaultFadeMs) {
    if (defaultLengthMs <= 0)
        throw std::invalid_argument("defaultLengthMs must be positive");
    if (defaultFadeMs < 0)
        throw std::invalid_argument("defaultFadeMs must not be negative");
}

}  // namespace orv::playback::api
