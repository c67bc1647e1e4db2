// The now-playing bridge. States: created (nothing on the bus), started with a bus (the service is connected and
// the state collection runs), started without a bus (logged once, nothing else ever happens).
// The last written entry is remembered as shownKey_ (index, id and metadata), shownPlaying_, shownStopped_,
// shownDurationMs_, shownPositionMs_ at clock time shownAtMs_. A state is written again only when one of those
// changes or its position is more than 1500 ms away from the written one advanced by the time since (while
// playing); otherwise only the transport controls are refreshed. A position jump within the same entry is also
// announced with Seeked. The picture for the current artwork address is loaded by one job at a time
// (pictureFor_, pictureJob_); once its file is written (artUrl_) the entry is written again.

#include "playback/mpris/NowPlayingBridge.hpp"

#include <cstdlib>
#include <limits>
#include <type_traits>
#include <utility>

#include "platform/concurrent/Channel.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/concurrent/WithContext.hpp"

namespace orv::playback::mpris {

namespace concurrent = platform::concurrent;

namespace {

// The largest position difference, in ms, that still counts as the same position.
constexpr std::uint64_t POSITION_SLACK_MS = 1500;

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b)
        return std::numeric_limits<std::int64_t>::max();
    if (b < 0 && a < std::numeric_limits<std::int64_t>::min() - b)
        return std::numeric_limits<std::int64_t>::min();
    return a + b;
}

// |a - b| without overflow.
std::uint64_t distance(std::int64_t a, std::int64_t b) {
    const auto ua = static_cast<std::uint64_t>(a);
    const auto ub = static_cast<std::uint64_t>(b);
    return a >= b ? ua - ub : ub - ua;
}

bool isPlaying(const api::PlayerState& state) {
    return state.playWhenReady && state.status == api::PlaybackStatus::READY;
}

}  // namespace

std::shared_ptr<NowPlayingBridge> NowPlayingBridge::create(std::shared_ptr<api::PlaybackController> controller,
                                                           concurrent::Scope& scope, PictureLoader pictureLoader,
                                                           Options options) {
    return std::make_shared<NowPlayingBridge>(Private{}, std::move(controller), scope, std::move(pictureLoader),
                                              std::move(options));
}

NowPlayingBridge::NowPlayingBridge(Private, std::shared_ptr<api::PlaybackController> controller,
                                   concurrent::Scope& scope, PictureLoader pictureLoader, Options options)
    : controller_(std::move(controller)),
      scope_(scope),
      main_(scope.dispatcher()),
      pictureLoader_(std::move(pictureLoader)),
      options_(std::move(options)) {
    if (!options_.runtimeFolder) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime != nullptr && *runtime == '/')
            options_.runtimeFolder = std::filesystem::path(runtime);
    }
    if (options_.runtimeFolder)
        artworkFiles_.emplace(*options_.runtimeFolder);
    if (!options_.io)
        options_.io = concurrent::Dispatchers::io();
}

NowPlayingBridge::~NowPlayingBridge() {
    if (stateJob_)
        stateJob_->cancel();
    if (pictureJob_)
        pictureJob_->cancel();
    // Joins the bus thread; commands it posted find the bridge gone.
    service_.reset();
}

void NowPlayingBridge::start() {
    if (service_)
        return;
    try {
        service_ = std::make_unique<MprisService>(
            main_->clock(),
            [bridge = weak_from_this(), main = main_](RemoteCommand command) {
                main->post([bridge, command = std::move(command)] {
                    if (auto self = bridge.lock())
                        self->handle(command);
                });
            },
            static_cast<bool>(options_.raise));
    } catch (const MprisUnavailable& error) {
        if (options_.log)
            options_.log(std::string("The desktop's media controls are off: ") + error.what());
        return;
    }
    stateJob_ = scope_.launch(followState(weak_from_this(), controller_->state(), main_));
}

concurrent::Task<void> NowPlayingBridge::followState(std::weak_ptr<NowPlayingBridge> bridge,
                                                     concurrent::StateFlow<api::PlayerState> state,
                                                     concurrent::DispatcherPtr main) {
    const auto subscription = state.collect(main, [bridge](const api::PlayerState& value) {
        if (auto self = bridge.lock())
            self->show(value);
    });
    // Nothing is ever sent: the task holds the subscription until it is cancelled.
    concurrent::Channel<int> never(1);
    for (;;)
        co_await never.receive();
}

void NowPlayingBridge::show(const api::PlayerState& state) {
    if (!service_)
        return;
    const std::int64_t now = main_->clock().nowMs();
    const auto item = state.currentItem();
    if (!item) {
        service_->show(std::nullopt, now, PositionJump::NONE);
        shownKey_.reset();
        return;
    }
    const std::int64_t advanced = shownPlaying_ ? saturatingAdd(now, -shownAtMs_) : 0;
    EntryKey key{state.currentIndex, *item};
    const bool playing = isPlaying(state);
    const bool stopped = state.status == api::PlaybackStatus::IDLE;
    const bool positionKept =
        distance(state.positionMs, saturatingAdd(shownPositionMs_, advanced)) <= POSITION_SLACK_MS;
    const bool sameEntry = shownKey_ == key;
    if (sameEntry && playing == shownPlaying_ && stopped == shownStopped_ && positionKept &&
        state.durationMs == shownDurationMs_) {
        updateCommands(state);
        return;
    }
    shownKey_ = std::move(key);
    shownPlaying_ = playing;
    shownStopped_ = stopped;
    shownDurationMs_ = state.durationMs;
    shownPositionMs_ = state.positionMs;
    shownAtMs_ = now;

    const auto& metadata = item->metadata;
    NowPlayingEntry entry{
        .itemId = item->id,
        .title = metadata.title,
        .album = metadata.album,
        .artist = metadata.artist && !metadata.artist->empty() ? metadata.artist : std::nullopt,
        .durationMs = state.durationMs,
        .positionMs = state.positionMs,
        .playing = playing,
        .stopped = stopped,
        .artUrl = metadata.artworkUri && metadata.artworkUri == pictureFor_ ? artUrl_ : std::nullopt,
    };
    service_->show(std::move(entry), now, sameEntry && !positionKept ? PositionJump::SEEKED : PositionJump::NONE);
    updateCommands(state);

    if (metadata.artworkUri != pictureFor_) {
        if (pictureJob_)
            pictureJob_->cancel();
        pictureJob_.reset();
        pictureFor_ = metadata.artworkUri;
        artUrl_.reset();
        if (metadata.artworkUri)
            pictureJob_ = scope_.launch(
                loadPicture(weak_from_this(), pictureLoader_, *metadata.artworkUri, artworkFiles_, options_.io));
    }
}

concurrent::Task<void> NowPlayingBridge::loadPicture(std::weak_ptr<NowPlayingBridge> bridge,
                                                     PictureLoader pictureLoader, std::string address,
                                                     std::optional<ArtworkFiles> files, concurrent::DispatcherPtr io) {
    // A loader that fails or gives nothing leaves the entry without a picture, unlogged; so does a picture file
    // that cannot be written.
    std::optional<NowPlayingPicture> picture;
    try {
        picture = co_await pictureLoader(address);
    } catch (const std::exception&) {
        co_return;
    }
    if (!picture)
        co_return;
    std::string artUrl;
    if (const auto* file = std::get_if<PictureFile>(&*picture)) {
        artUrl = file->address;
    } else {
        auto& bytes = std::get<std::vector<std::uint8_t>>(*picture);
        if (bytes.empty() || !files)
            co_return;
        try {
            artUrl = co_await concurrent::withContext(
                io, [files = *files, address, bytes = std::move(bytes)] { return files.write(address, bytes); });
        } catch (const std::exception&) {
            co_return;
        }
    }
    if (auto self = bridge.lock())
        self->pictureLoaded(address, std::move(artUrl));
}

void NowPlayingBridge::pictureLoaded(const std::string& address, std::string artUrl) {
    if (pictureFor_ != address)
        return;
    artUrl_ = std::move(artUrl);
    shownKey_.reset();
    show(controller_->state().value());
}

void NowPlayingBridge::updateCommands(const api::PlayerState& state) {
    service_->showControls(RemoteControlState{
        .canGoNext = state.hasNext(),
        .canGoPrevious = state.currentItem().has_value(),
        .repeatMode = state.repeatMode,
        .shuffle = state.shuffleEnabled,
    });
}

void NowPlayingBridge::handle(const RemoteCommand& command) {
    auto& controller = *controller_;
    const std::function<void()>& raise = options_.raise;
    std::visit(
        [&controller, &raise](const auto& action) {
            using A = std::decay_t<decltype(action)>;
            if constexpr (std::is_same_v<A, remote::Play>) {
                controller.play();
            } else if constexpr (std::is_same_v<A, remote::Pause>) {
                controller.pause();
            } else if constexpr (std::is_same_v<A, remote::PlayPause>) {
                if (controller.state().value().playWhenReady)
                    controller.pause();
                else
                    controller.play();
            } else if constexpr (std::is_same_v<A, remote::Next>) {
                controller.skipToNext();
            } else if constexpr (std::is_same_v<A, remote::Previous>) {
                controller.skipToPrevious();
            } else if constexpr (std::is_same_v<A, remote::Stop>) {
                controller.stop();
            } else if constexpr (std::is_same_v<A, remote::SeekBy>) {
                const auto state = controller.state().value();
                if (!state.currentItem())
                    return;
                std::int64_t target = saturatingAdd(state.positionMs, action.offsetUs / 1000);
                if (target < 0)
                    target = 0;
                // A jump past the end goes on to the next track, as media controls expect.
                if (state.durationMs && target > *state.durationMs)
                    controller.skipToNext();
                else
                    controller.seekTo(target);
            } else if constexpr (std::is_same_v<A, remote::SetPosition>) {
                const auto state = controller.state().value();
                const auto item = state.currentItem();
                if (!item || trackObjectPath(item->id) != action.trackPath || action.positionUs < 0)
                    return;
                const std::int64_t target = action.positionUs / 1000;
                if (state.durationMs && target > *state.durationMs)
                    return;
                controller.seekTo(target);
            } else if constexpr (std::is_same_v<A, remote::SetRepeatMode>) {
                controller.setRepeatMode(action.mode);
            } else if constexpr (std::is_same_v<A, remote::SetShuffle>) {
                controller.setShuffleEnabled(action.enabled);
            } else if constexpr (std::is_same_v<A, remote::Raise>) {
                if (raise)
                    raise();
            }
        },
        command);
}

}  // namespace orv::playback::mpris
