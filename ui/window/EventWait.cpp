#include "ui/window/EventWait.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "ui/window/X11Properties.hpp"

namespace orv::ui::window {

namespace {

enum class Way { NONE, POLL, SDL };

// Process-wide, as ring() is: a dispatcher rings it before any window opens and after the last one closed. Never
// destroyed, since threads that outlive main's statics may still ring.
struct Shared {
    const int counter = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::atomic<Way> way{Way::NONE};
    std::atomic<std::thread::id> waiter{};
    std::atomic<EventWait*> current{nullptr};
    std::mutex mutex;
    std::deque<SDL_Event> pushed;  // events other threads pushed, under `mutex`
};

Shared& shared() {
    static Shared* const state = new Shared;
    return *state;
}

void bump(const Shared& state) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(state.counter, &one, sizeof one);
}

// SDL's event filter: an event pushed on any thread but the waiting one is kept here and rings the wait (SDL calls
// the filter before the event enters its queue, so a ring from a watch could come before the event it announces).
int keepForeignEvents(void*, SDL_Event* event) {
    Shared& state = shared();
    if (std::this_thread::get_id() == state.waiter.load(std::memory_order_acquire))
        return 1;
    {
        std::lock_guard lock(state.mutex);
        state.pushed.push_back(*event);
    }
    bump(state);
    return 0;
}

}  // namespace

void EventWait::ring() {
    Shared& state = shared();
    switch (state.way.load(std::memory_order_acquire)) {
        case Way::SDL: {
            SDL_Event event{};
            event.type = SDL_USEREVENT;
            SDL_PushEvent(&event);
            return;
        }
        case Way::POLL:
            if (std::this_thread::get_id() == state.waiter.load(std::memory_order_acquire))
                return;
            break;
        case Way::NONE:
            break;
    }
    bump(state);
}

EventWait::EventWait(SDL_Window* window) {
    Shared& state = shared();
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver != nullptr ? driver : "";
    if (const auto connection = name == "x11" ? x11ConnectionOf(window) : std::nullopt)
        connection_ = *connection;
    sdlWaits_ = state.counter < 0 || (connection_ < 0 && name != "dummy" && name != "offscreen");
    state.current.store(this, std::memory_order_release);
    state.waiter.store(std::this_thread::get_id(), std::memory_order_release);
    if (!sdlWaits_)
        SDL_SetEventFilter(keepForeignEvents, nullptr);
    state.way.store(sdlWaits_ ? Way::SDL : Way::POLL, std::memory_order_release);
}

EventWait::~EventWait() {
    Shared& state = shared();
    EventWait* self = this;
    if (!state.current.compare_exchange_strong(self, nullptr))
        return;
    state.way.store(Way::NONE, std::memory_order_release);
    if (!sdlWaits_)
        SDL_SetEventFilter(nullptr, nullptr);
    state.waiter.store(std::thread::id{}, std::memory_order_release);
    std::lock_guard lock(state.mutex);
    state.pushed.clear();
}

bool EventWait::first(SDL_Event& event, std::optional<int> timeoutMs) {
    if (sdlWaits_) {
        if (!timeoutMs)
            return SDL_WaitEvent(&event) != 0;
        if (*timeoutMs > 0)
            return SDL_WaitEventTimeout(&event, *timeoutMs) != 0;
        return SDL_PollEvent(&event) != 0;
    }
    // What the display connection has already sent is read before the wait: Xlib may hold events it read while
    // answering a request, and nothing on this thread talks to the X server between here and the poll.
    SDL_PumpEvents();
    if (take(event))
        return true;
    if (timeoutMs && *timeoutMs <= 0)
        return false;
    Shared& state = shared();
    pollfd watched[2] = {{state.counter, POLLIN, 0}, {connection_, POLLIN, 0}};
    if (poll(watched, connection_ >= 0 ? 2 : 1, timeoutMs.value_or(-1)) <= 0)
        return false;
    if ((watched[0].revents & POLLIN) != 0) {
        std::uint64_t rings = 0;
        [[maybe_unused]] const ssize_t got = read(state.counter, &rings, sizeof rings);
    }
    if (watched[1].revents != 0)
        SDL_PumpEvents();
    return take(event);
}

bool EventWait::next(SDL_Event& event) {
    if (sdlWaits_)
        return SDL_PollEvent(&event) != 0;
    return take(event);
}

bool EventWait::take(SDL_Event& event) {
    if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        return true;
    Shared& state = shared();
    std::lock_guard lock(state.mutex);
    if (state.pushed.empty())
        return false;
    event = state.pushed.front();
    state.pushed.pop_front();
    return true;
}

}  // namespace orv::ui::window
