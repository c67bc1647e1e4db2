#pragma once

#include <SDL.h>

#include <optional>

namespace orv::ui::window {

// The main loop's sleep. SDL's own wait watches only the display connection, so to end it another thread has to
// send an event through the X server to our own window: several system calls on the posting thread, a wake-up of
// the X server, then of the main thread and a dozen reads there. This wait watches the display connection and a
// counter (an eventfd) that any thread rings with one write. Events that other threads push into SDL (SDL's own
// audio devices coming and going, a test's input) are taken out of SDL's queue as they are pushed and kept here,
// ringing the counter, since SDL would only wake its own wait for them.
// Ways to wait, chosen by the video driver when the window opens: the display connection beside the counter on
// X11, the counter alone where there is no display connection (the dummy and offscreen drivers), and SDL's own
// wait elsewhere (Wayland among them), where ring() pushes an SDL event as it always did.
// Thread affinity: ring() from any thread; everything else on the thread that made the wait (the main thread).
class EventWait {
  public:
    // Wakes the wait, or lets the next one return at once. Does nothing on the waiting thread itself, which looks
    // at its work before it waits again.
    static void ring();

    // One at a time, for the window it is given.
    explicit EventWait(SDL_Window* window);
    ~EventWait();
    EventWait(const EventWait&) = delete;
    EventWait& operator=(const EventWait&) = delete;

    // The first event, after waiting at most `timeoutMs` for one (none: as long as it takes; 0: not at all);
    // false when none came. A ring ends the wait too, with or without an event.
    bool first(SDL_Event& event, std::optional<int> timeoutMs);
    // The next event already come, without waiting.
    bool next(SDL_Event& event);

  private:
    bool take(SDL_Event& event);

    int connection_ = -1;
    bool sdlWaits_ = false;
};

}  // namespace orv::ui::window
