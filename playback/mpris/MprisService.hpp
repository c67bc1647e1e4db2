#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/concurrent/Clock.hpp"
#include "playback/mpris/NowPlayingEntry.hpp"
#include "playback/mpris/RemoteCommand.hpp"

namespace sdbus {
class IConnection;
class IObject;
}  // namespace sdbus

namespace orv::platform::portal {
class BusLoop;
}  // namespace orv::platform::portal

namespace orv::playback::mpris {

// The session bus could not be reached or the player's bus name is taken; the message tells which.
class MprisUnavailable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Whether a new entry moved the position away from where the desktop extrapolates it.
enum class PositionJump { NONE, SEEKED };

// The player's object on the session bus: "org.mpris.MediaPlayer2.orveltide" at "/org/mpris/MediaPlayer2" with
// the MediaPlayer2 and MediaPlayer2.Player interfaces. The bus runs on a thread of its own: property reads are
// answered there from the last shown entry, and every command is handed to `onCommand` on that thread (which
// must only post it on). show/showControls may be called from one other thread at a time; they emit
// PropertiesChanged for what changed, and Seeked for a jump. When the bus goes away the player is simply gone from
// it (logged); show and showControls go on doing nothing.
class MprisService {
  public:
    using CommandHandler = std::function<void(RemoteCommand)>;

    static constexpr const char* BUS_NAME = "org.mpris.MediaPlayer2.orveltide";
    static constexpr const char* OBJECT_PATH = "/org/mpris/MediaPlayer2";
    static constexpr const char* ROOT_INTERFACE = "org.mpris.MediaPlayer2";
    static constexpr const char* PLAYER_INTERFACE = "org.mpris.MediaPlayer2.Player";

    // Connects to the session bus, takes the name and starts the bus thread. `clock` times the position's
    // extrapolation and must outlive the service. With `canRaise` the desktop is offered Raise (a remote::Raise);
    // without, CanRaise is false and Raise does nothing. Throws MprisUnavailable.
    MprisService(const platform::concurrent::Clock& clock, CommandHandler onCommand, bool canRaise = false);
    // Stops the bus thread before anything it reads goes.
    ~MprisService();
    MprisService(const MprisService&) = delete;
    MprisService& operator=(const MprisService&) = delete;

    // The entry (none: nothing current) written at clock time `shownAtMs`.
    void show(std::optional<NowPlayingEntry> entry, std::int64_t shownAtMs, PositionJump jump);
    void showControls(RemoteControlState controls);

  private:
    struct Shown {
        std::optional<NowPlayingEntry> entry;
        std::int64_t shownAtMs = 0;
        RemoteControlState controls;
    };

    void registerInterfaces();
    Shown shown() const;
    std::int64_t positionUs(const Shown& shown) const;
    // Runs `work` from the bus thread: every failure becomes an error reply, none reaches sd-bus's C code.
    template <typename F>
    auto guarded(F&& work) const -> decltype(work());
    void send(RemoteCommand command) const;

    const platform::concurrent::Clock& clock_;
    CommandHandler onCommand_;
    const bool canRaise_;
    mutable std::mutex mutex_;  // guards shown_
    Shown shown_;
    std::unique_ptr<sdbus::IConnection> connection_;
    std::unique_ptr<sdbus::IObject> object_;
    std::unique_ptr<platform::portal::BusLoop> loop_;
};

}  // namespace orv::playback::mpris
