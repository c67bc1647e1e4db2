#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/concurrent/Job.hpp"
#include "platform/concurrent/Scope.hpp"
#include "platform/concurrent/Task.hpp"
#include "playback/api/PlaybackController.hpp"
#include "playback/api/PlayerState.hpp"
#include "playback/mpris/ArtworkFiles.hpp"
#include "playback/mpris/MprisService.hpp"
#include "playback/mpris/RemoteCommand.hpp"

namespace orv::playback::mpris {

// A picture file already in place that stays there (the emblems' cache): its file:// address goes to the desktop
// as it is.
struct PictureFile {
    std::string address;
    bool operator==(const PictureFile&) const = default;
};

// The picture of an artwork address: its encoded bytes, which the bridge writes to the runtime folder, or a file.
using NowPlayingPicture = std::variant<std::vector<std::uint8_t>, PictureFile>;

// The picture for an artwork address, or none.
using PictureLoader = std::function<platform::concurrent::Task<std::optional<NowPlayingPicture>>(std::string address)>;

struct NowPlayingBridgeOptions {
    // Told once when the desktop's media controls cannot be offered.
    std::function<void(std::string_view message)> log = {};
    // Holds the picture files written from bytes; none: $XDG_RUNTIME_DIR, and without that only pictures that are
    // files already.
    std::optional<std::filesystem::path> runtimeFolder = {};
    // Where picture files are written; none: Dispatchers::io().
    platform::concurrent::DispatcherPtr io = {};
    // Brings the app's window up when the desktop asks (Raise), on the main thread; none: the desktop is told the
    // player cannot be raised.
    std::function<void()> raise = {};
};

// Mirrors the player in the desktop's media controls (MPRIS on the session bus) and turns the desktop's
// transport commands and media keys into calls of the controller. Without a session bus it logs once and does
// nothing. Thread affinity: main thread (the scope's dispatcher); bus calls are posted there.
class NowPlayingBridge : public std::enable_shared_from_this<NowPlayingBridge> {
  public:
    using Options = NowPlayingBridgeOptions;

    // `scope` runs the state collection and the picture loads on the main dispatcher and outlives the bridge.
    static std::shared_ptr<NowPlayingBridge> create(std::shared_ptr<api::PlaybackController> controller,
                                                    platform::concurrent::Scope& scope, PictureLoader pictureLoader,
                                                    Options options = {});
    ~NowPlayingBridge();
    NowPlayingBridge(const NowPlayingBridge&) = delete;
    NowPlayingBridge& operator=(const NowPlayingBridge&) = delete;

    // Once, after construction: connects to the bus and follows the controller's state.
    void start();
    // Writes or keeps the now-playing entry for `state`.
    void show(const api::PlayerState& state);
    // Whether the desktop sees the player.
    bool isConnected() const { return service_ != nullptr; }

  private:
    struct Private {};

  public:
    NowPlayingBridge(Private, std::shared_ptr<api::PlaybackController> controller, platform::concurrent::Scope& scope,
                     PictureLoader pictureLoader, Options options);

  private:
    static platform::concurrent::Task<void> followState(std::weak_ptr<NowPlayingBridge> bridge,
                                                        platform::concurrent::StateFlow<api::PlayerState> state,
                                                        platform::concurrent::DispatcherPtr main);
    static platform::concurrent::Task<void> loadPicture(std::weak_ptr<NowPlayingBridge> bridge,
                                                        PictureLoader pictureLoader, std::string address,
                                                        std::optional<ArtworkFiles> files,
                                                        platform::concurrent::DispatcherPtr io);
    void pictureLoaded(const std::string& address, std::string artUrl);
    void handle(const RemoteCommand& command);
    void updateCommands(const api::PlayerState& state);

    std::shared_ptr<api::PlaybackController> controller_;
    platform::concurrent::Scope& scope_;
    platform::concurrent::DispatcherPtr main_;
    PictureLoader pictureLoader_;
    Options options_;
    std::optional<ArtworkFiles> artworkFiles_;
    std::unique_ptr<MprisService> service_;
    platform::concurrent::JobPtr stateJob_;

    // Identity of a written entry: any change of the index, the id or one of the metadata fields changes it.
    struct EntryKey {
        std::int32_t index = -1;
        api::PlaybackItem item;

        bool operator==(const EntryKey&) const = default;
    };
    std::optional<EntryKey> shownKey_;
    std::optional<std::int64_t> shownDurationMs_;
    std::int64_t shownPositionMs_ = 0;
    // Main-dispatcher clock time of the last write, in ms.
    std::int64_t shownAtMs_ = 0;
    bool shownPlaying_ = false;
    bool shownStopped_ = false;
    std::optional<std::string> pictureFor_;
    std::optional<std::string> artUrl_;
    platform::concurrent::JobPtr pictureJob_;
};

}  // namespace orv::playback::mpris
