#include "platform/concurrent/Clock.hpp"

#include <chrono>

namespace orv::platform::concurrent {

int64_t SystemClock::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace orv::platform::concurrent
