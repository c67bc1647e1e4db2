// The bus side of the media controls. States: connected (name taken, bus loop running) from construction until
// destruction or the loss of the bus (logged: then the service answers no one and its signals go nowhere); a failed
// connection throws from the constructor, so there is no half-built service. `shown_` is the only state the bus thread
// reads; it is replaced as a whole under the mutex by show() and showControls(), which then emit the signals outside
// the mutex (emitting reads the properties back).

#include "playback/mpris/MprisService.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "platform/portal/BusLoop.hpp"

namespace orv::playback::mpris {
namespace {

constexpr const char* FAILED = "org.freedesktop.DBus.Error.Failed";
constexpr const char* INVALID_ARGS = "org.freedesktop.DBus.Error.InvalidArgs";

constexpr std::int64_t MAX_MS = std::numeric_limits<std::int64_t>::max() / 1000;

// Milliseconds as microseconds, held inside the 64-bit range.
std::int64_t toMicros(std::int64_t ms) {
    if (ms > MAX_MS)
        return std::numeric_limits<std::int64_t>::max();
    if (ms < -MAX_MS)
        return std::numeric_limits<std::int64_t>::min();
    return ms * 1000;
}

// Exchanged on the bus (frozen).
std::string playbackStatusOf(const std::optional<NowPlayingEntry>& entry) {
    if (!entry || entry->stopped)
        return "Stopped";
    return entry->playing ? "Playing" : "Paused";
}

std::map<std::string, sdbus::Variant> metadataOf(const std::optional<NowPlayingEntry>& entry) {
    std::map<std::string, sdbus::Variant> metadata;
    if (!entry)
        return metadata;
    metadata["mpris:trackid"] = sdbus::Variant(sdbus::ObjectPath(trackObjectPath(entry->itemId)));
    metadata["xesam:title"] = sdbus::Variant(entry->title);
    if (entry->album)
        metadata["xesam:album"] = sdbus::Variant(*entry->album);
    if (entry->artist)
        metadata["xesam:artist"] = sdbus::Variant(std::vector<std::string>{*entry->artist});
    if (entry->durationMs)
        metadata["mpris:length"] = sdbus::Variant(toMicros(*entry->durationMs));
    if (entry->artUrl)
        metadata["mpris:artUrl"] = sdbus::Variant(*entry->artUrl);
    return metadata;
}

// The entry without what the desktop extrapolates: equal for two entries that show the same Metadata.
bool sameMetadata(const std::optional<NowPlayingEntry>& a, const std::optional<NowPlayingEntry>& b) {
    if (!a || !b)
        return a.has_value() == b.has_value();
    auto left = *a;
    auto right = *b;
    left.positionMs = right.positionMs = 0;
    left.playing = right.playing = false;
    left.stopped = right.stopped = false;
    return left == right;
}

}  // namespace

template <typename F>
auto MprisService::guarded(F&& work) const -> decltype(work()) {
    try {
        return work();
    } catch (const sdbus::Error&) {
        throw;
    } catch (const std::exception& error) {
        throw sdbus::Error(FAILED, error.what());
    } catch (...) {  // the edge of sd-bus's C callback
        throw sdbus::Error(FAILED, "The player could not take the call");
    }
}

MprisService::MprisService(const platform::concurrent::Clock& clock, CommandHandler onCommand, bool canRaise)
    : clock_(clock), onCommand_(std::move(onCommand)), canRaise_(canRaise) {
    try {
        connection_ = sdbus::createSessionBusConnection(BUS_NAME);
        object_ = sdbus::createObject(*connection_, OBJECT_PATH);
        registerInterfaces();
        loop_ = std::make_unique<platform::portal::BusLoop>(*connection_, "The media controls");
    } catch (const sdbus::Error& error) {
        loop_.reset();
        object_.reset();
        connection_.reset();
        throw MprisUnavailable(error.getMessage());
    }
}

MprisService::~MprisService() {
    loop_.reset();
    object_.reset();
    connection_.reset();
}

void MprisService::send(RemoteCommand command) const {
    guarded([&] { onCommand_(std::move(command)); });
}

void MprisService::registerInterfaces() {
    auto& object = *object_;
    const std::string root = ROOT_INTERFACE;
    const std::string player = PLAYER_INTERFACE;

    object.registerMethod("Raise").onInterface(root).implementedAs([this] {
        if (canRaise_)
            send(remote::Raise{});
    });
    object.registerMethod("Quit").onInterface(root).implementedAs([] {});
    object.registerProperty("CanQuit").onInterface(root).withGetter([] { return false; });
    object.registerProperty("CanRaise").onInterface(root).withGetter([this] { return canRaise_; });
    object.registerProperty("HasTrackList").onInterface(root).withGetter([] { return false; });
    object.registerProperty("Identity").onInterface(root).withGetter([] { return std::string("Orveltide"); });
    object.registerProperty("SupportedUriSchemes").onInterface(root).withGetter([] {
        return std::vector<std::string>{};
    });
    object.registerProperty("SupportedMimeTypes").onInterface(root).withGetter([] {
        return std::vector<std::string>{};
    });

    object.registerMethod("Play").onInterface(player).implementedAs([this] { send(remote::Play{}); });
    object.registerMethod("Pause").onInterface(player).implementedAs([this] { send(remote::Pause{}); });
    object.registerMethod("PlayPause").onInterface(player).implementedAs([this] { send(remote::PlayPause{}); });
    object.registerMethod("Next").onInterface(player).implementedAs([this] { send(remote::Next{}); });
    object.registerMethod("Previous").onInterface(player).implementedAs([this] { send(remote::Previous{}); });
    object.registerMethod("Stop").onInterface(player).implementedAs([this] { send(remote::Stop{}); });
    object.registerMethod("Seek").onInterface(player).withInputParamNames("Offset").implementedAs(
        [this](std::int64_t offsetUs) { send(remote::SeekBy{offsetUs}); });
    object.registerMethod("SetPosition")
        .onInterface(player)
        .withInputParamNames("TrackId", "Position")
        .implementedAs([this](sdbus::ObjectPath track, std::int64_t positionUs) {
            send(remote::SetPosition{std::move(track), positionUs});
        });
    object.registerMethod("OpenUri").onInterface(player).withInputParamNames("Uri").implementedAs(
        [](const std::string&) { throw sdbus::Error(FAILED, "The player opens no addresses"); });
    object.registerSignal("Seeked").onInterface(player).withParameters<std::int64_t>("Position");

    object.registerProperty("PlaybackStatus").onInterface(player).withGetter([this] {
        return guarded([&] { return playbackStatusOf(shown().entry); });
    });
    object.registerProperty("LoopStatus")
        .onInterface(player)
        .withGetter([this] { return guarded([&] { return loopStatusOf(shown().controls.repeatMode); }); })
        .withSetter([this](const std::string& loopStatus) {
            guarded([&] {
                const auto mode = repeatModeOfLoopStatus(loopStatus);
                if (!mode)
                    throw sdbus::Error(INVALID_ARGS, "Unknown loop status: " + loopStatus);
                send(remote::SetRepeatMode{*mode});
            });
        });
    object.registerProperty("Shuffle")
        .onInterface(player)
        .withGetter([this] { return guarded([&] { return shown().controls.shuffle; }); })
        .withSetter([this](const bool& enabled) { send(remote::SetShuffle{enabled}); });
    object.registerProperty("Metadata").onInterface(player).withGetter([this] {
        return guarded([&] { return metadataOf(shown().entry); });
    });
    object.registerProperty("Position").onInterface(player).withGetter([this] {
        return guarded([&] { return positionUs(shown()); });
    });
    // The player plays at one speed and keeps its volume to itself.
    object.registerProperty("Rate").onInterface(player).withGetter([] { return 1.0; });
    object.registerProperty("MinimumRate").onInterface(player).withGetter([] { return 1.0; });
    object.registerProperty("MaximumRate").onInterface(player).withGetter([] { return 1.0; });
    object.registerProperty("Volume").onInterface(player).withGetter([] { return 1.0; });
    object.registerProperty("CanGoNext").onInterface(player).withGetter([this] {
        return guarded([&] { return shown().controls.canGoNext; });
    });
    object.registerProperty("CanGoPrevious").onInterface(player).withGetter([this] {
        return guarded([&] { return shown().controls.canGoPrevious; });
    });
    object.registerProperty("CanPlay").onInterface(player).withGetter([] { return true; });
    object.registerProperty("CanPause").onInterface(player).withGetter([] { return true; });
    object.registerProperty("CanSeek").onInterface(player).withGetter([] { return true; });
    object.registerProperty("CanControl").onInterface(player).withGetter([] { return true; });
    object.finishRegistration();
}

MprisService::Shown MprisService::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

std::int64_t MprisService::positionUs(const Shown& shown) const {
    if (!shown.entry)
        return 0;
    std::int64_t positionMs = shown.entry->positionMs;
    if (shown.entry->playing) {
        const std::int64_t elapsed = clock_.nowMs() - shown.shownAtMs;
        if (elapsed > 0 && positionMs <= std::numeric_limits<std::int64_t>::max() - elapsed)
            positionMs += elapsed;
    }
    return toMicros(positionMs < 0 ? 0 : positionMs);
}

void MprisService::show(std::optional<NowPlayingEntry> entry, std::int64_t shownAtMs, PositionJump jump) {
    Shown before;
    Shown after;
    {
        std::lock_guard lock(mutex_);
        before = shown_;
        shown_.entry = std::move(entry);
        shown_.shownAtMs = shownAtMs;
        after = shown_;
    }
    std::vector<std::string> changed;
    if (!sameMetadata(before.entry, after.entry))
        changed.emplace_back("Metadata");
    if (playbackStatusOf(before.entry) != playbackStatusOf(after.entry))
        changed.emplace_back("PlaybackStatus");
    try {
        if (!changed.empty())
            object_->emitPropertiesChangedSignal(PLAYER_INTERFACE, changed);
        if (jump == PositionJump::SEEKED)
            object_->emitSignal("Seeked").onInterface(PLAYER_INTERFACE).withArguments(positionUs(after));
    } catch (const sdbus::Error&) {
        // A lost bus: the desktop reads the new values whenever it asks again.
    }
}

void MprisService::showControls(RemoteControlState controls) {
    RemoteControlState before;
    {
        std::lock_guard lock(mutex_);
        before = shown_.controls;
        shown_.controls = controls;
    }
    std::vector<std::string> changed;
    if (before.canGoNext != controls.canGoNext)
        changed.emplace_back("CanGoNext");
    if (before.canGoPrevious != controls.canGoPrevious)
        changed.emplace_back("CanGoPrevious");
    if (before.repeatMode != controls.repeatMode)
        changed.emplace_back("LoopStatus");
    if (before.shuffle != controls.shuffle)
        changed.emplace_back("Shuffle");
    try {
        if (!changed.empty())
            object_->emitPropertiesChangedSignal(PLAYER_INTERFACE, changed);
    } catch (const sdbus::Error&) {
        // As in show().
    }
}

}  // namespace orv::playback::mpris
