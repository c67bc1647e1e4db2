#pragma once

#include <cstdio>
#include <cstdlib>

#include "platform/concurrent/Dispatcher.hpp"

namespace orv::platform::concurrent {

// Debug builds: stops the program, naming `what` and the dispatcher, when the calling thread is not one of
// `dispatcher`'s: a class bound to one thread says so where its bound functions begin. Release builds: nothing.
inline void assertOn(const Dispatcher& dispatcher, const char* what) {
#ifndef NDEBUG
    if (!dispatcher.isCurrent()) {
        std::fprintf(stderr, "%s ran off %s\n", what, dispatcher.name().c_str());
        std::abort();
    }
#else
    (void)dispatcher;
    (void)what;
#endif
}

}  // namespace orv::platform::concurrent
