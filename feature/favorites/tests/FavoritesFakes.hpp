#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogdata/tests/FakeCatalogRepository.hpp"
#include "core/userdata/UnsavedFavoritesRepository.hpp"
#include "platform/concurrent/StateFlow.hpp"
#include "playback/api/PlaybackController.hpp"

namespace orv::feature::favorites::testing {

// The shared catalog fake, answering game details too (the tracks of the game in position order).
class FakeCatalog final : public core::catalogdata::CatalogRepository {
  public:
    core::catalogdata::testing::FakeCatalogRepository inner;
    int detailCalls = 0;

    void addGame(const std::string& id, const std::string& title, std::optional<std::string> publisher = {},
                 std::int32_t trackCount = 0, std::optional<std::string> artwork = {}) {
        core::model::Game game{.id = id, .title = title, .trackCount = trackCount, .artwork = std::move(artwork)};
        if (publisher)
            game.publisher = core::model::Publisher{*publisher, *publisher};
        inner.games.update([&](std::vector<core::model::Game> list) {
            list.push_back(game);
            return list;
        });
    }
    void addTrack(const std::string& id, const std::string& gameId, std::optional<std::string> title,
                  std::int32_t position, std::optional<std::int64_t> lengthMs = std::nullopt) {
        inner.addTrack(id, gameId, std::move(title), lengthMs);
        inner.tracks.update([&](std::vector<core::model::TrackListing> list) {
            list.back().track.position = position;
            return list;
        });
    }

    std::optional<core::model::GameDetail> getGameDetail(const std::string& gameId) override {
        ++detailCalls;
        for (const core::model::Game& game : inner.games.value()) {
            if (game.id != gameId)
                continue;
            core::model::GameDetail detail{.game = game, .tracks = {}, .sources = {}};
            for (const core::model::TrackListing& listing : inner.tracks.value()) {
                if (listing.track.gameId == gameId)
                    detail.tracks.push_back(listing.track);
            }
            return detail;
        }
        return std::nullopt;
    }
    platform::concurrent::Flow<core::catalogdata::TrackListings> observeAllTracks() override {
        return inner.observeAllTracks();
    }
    platform::concurrent::Flow<core::catalogdata::Games> observeGames() override { return inner.observeGames(); }
    platform::concurrent::Flow<bool> observeIsBuilding() override { return inner.observeIsBuilding(); }
    bool containsFile(const std::string& sha) override { return inner.containsFile(sha); }
    core::catalogdata::GameIdSet gamesWhollyAmong(const core::catalogdata::TrackIdSet& ids) override {
        return inner.gamesWhollyAmong(ids);
    }
    std::optional<core::catalog::PlayableTrack> getPlayableTrack(const std::string& id) override {
        return inner.getPlayableTrack(id);
    }
    std::vector<std::optional<core::catalog::PlayableTrack>> getPlayableTracks(
        const std::vector<std::string>& ids) override {
        return inner.getPlayableTracks(ids);
    }
    platform::concurrent::Flow<std::optional<core::model::GameDetail>> observeGameDetail(
        const std::string& id) override {
        return inner.observeGameDetail(id);
    }
    platform::concurrent::Flow<std::vector<core::model::TrackListing>> observeSearchableTracks() override {
        return inner.observeSearchableTracks();
    }
};

// A player that only records the queues it is given; tests set its state.
class FakeController final : public playback::api::PlaybackController {
  public:
    struct Queue {
        std::vector<playback::api::PlaybackItem> items;
        std::int32_t startIndex = 0;
        bool play = false;
    };
    platform::concurrent::MutableStateFlow<playback::api::PlayerState> flow;
    std::vector<Queue> queues;

    platform::concurrent::StateFlow<playback::api::PlayerState> state() const override { return flow.asStateFlow(); }
    void setQueue(std::vector<playback::api::PlaybackItem> items, std::int32_t startIndex, bool play) override {
        queues.push_back({items, startIndex, play});
    }
    // Makes the item with this id (or none) current.
    void setCurrent(const std::optional<std::string>& id) {
        flow.update([&](playback::api::PlayerState s) {
            s.queue.clear();
            s.currentIndex = -1;
            if (id) {
                s.queue.push_back({.id = *id, .metadata = {}});
                s.currentIndex = 0;
            }
            return s;
        });
    }
    void pause() override {}
    void play() override {}
    void seekTo(std::int64_t) override {}
    void setRepeatMode(playback::api::RepeatMode) override {}
    void setShuffleEnabled(bool) override {}
    void skipToIndex(std::int32_t) override {}
    void skipToNext() override {}
    void skipToPrevious() override {}
    void stop() override {}
};

// In-memory favourites whose writes, while `hold` is set, wait until the test releases them one by one; the
// writes are recorded in order as "+id" or "-id".
class GatedFavorites final : public core::userdata::FavoritesRepository {
  public:
    core::userdata::UnsavedFavoritesRepository inner{[] { return std::int64_t{0}; }};

    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    // Lets one waiting (or the next) write through.
    void releaseOne() {
        std::lock_guard lock(mutex_);
        ++passes_;
        changed_.notify_all();
    }
    std::size_t waiting() const {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    std::vector<std::string> writes() const {
        std::lock_guard lock(mutex_);
        return writes_;
    }

    platform::concurrent::Flow<std::vector<std::string>> favoriteGameIds() override { return inner.favoriteGameIds(); }
    platform::concurrent::Flow<std::vector<std::string>> favoriteTrackIds() override {
        return inner.favoriteTrackIds();
    }
    void addAll(const core::userdata::Favorites& favorites) override { inner.addAll(favorites); }
    core::userdata::Favorites allFavorites() override { return inner.allFavorites(); }
    void setGameFavorite(const std::string& id, bool favorite) override {
        gate(id, favorite);
        inner.setGameFavorite(id, favorite);
    }
    void setTrackFavorite(const std::string& id, bool favorite) override {
        gate(id, favorite);
        inner.setTrackFavorite(id, favorite);
    }

  private:
    void gate(const std::string& id, bool favorite) {
        std::unique_lock lock(mutex_);
        if (held_) {
            ++waiting_;
            changed_.wait(lock, [&] { return passes_ > 0; });
            --passes_;
            --waiting_;
        }
        writes_.push_back((favorite ? "+" : "-") + id);
    }

    mutable std::mutex mutex_;  // guards everything below
    std::condition_variable changed_;
    bool held_ = false;
    int passes_ = 0;
    std::size_t waiting_ = 0;
    std::vector<std::string> writes_;
};

}  // namespace orv::feature::favorites::testing
