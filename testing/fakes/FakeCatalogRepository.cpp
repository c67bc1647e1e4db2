#include "testing/fakes/FakeCatalogRepository.hpp"

#include <algorithm>
#include <stdexcept>

#include "platform/concurrent/FlowOperators.hpp"

namespace orv::testing::fakes {

namespace pc = platform::concurrent;
using core::model::GameDetail;

void FakeCatalogRepository::putDetail(const GameDetail& detail) {
    details.update([&](std::vector<GameDetail> all) {
        std::erase_if(all, [&](const GameDetail& d) { return d.game.id == detail.game.id; });
        all.push_back(detail);
        return all;
    });
}

void FakeCatalogRepository::hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void FakeCatalogRepository::release() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    opened_.notify_all();
}

int FakeCatalogRepository::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

void FakeCatalogRepository::awaitWaiting(int calls) const {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [&] { return waiting_ >= calls; });
}

int FakeCatalogRepository::gameDetailCalls() const {
    std::lock_guard lock(mutex_);
    return gameDetailCalls_;
}

int FakeCatalogRepository::gamesWhollyAmongCalls() const {
    std::lock_guard lock(mutex_);
    return gamesWhollyAmongCalls_;
}

std::vector<core::catalogdata::TrackIdSet> FakeCatalogRepository::whollyAmongAsked() const {
    std::lock_guard lock(mutex_);
    return whollyAmongAsked_;
}

void FakeCatalogRepository::passGate() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    arrived_.notify_all();
    opened_.wait(lock, [this] { return !held_; });
    --waiting_;
}

core::catalogdata::GameIdSet FakeCatalogRepository::gamesWhollyAmong(const core::catalogdata::TrackIdSet& trackIds) {
    {
        std::lock_guard lock(mutex_);
        ++gamesWhollyAmongCalls_;
        whollyAmongAsked_.push_back(trackIds);
    }
    passGate();
    core::catalogdata::GameIdSet games;
    for (const GameDetail& detail : details.value()) {
        const bool all = std::all_of(detail.tracks.begin(), detail.tracks.end(),
                                     [&](const core::model::Track& t) { return trackIds.contains(t.id); });
        if (!detail.tracks.empty() && all)
            games.insert(detail.game.id);
    }
    return games;
}

std::optional<GameDetail> FakeCatalogRepository::getGameDetail(const std::string& gameId) {
    {
        std::lock_guard lock(mutex_);
        ++gameDetailCalls_;
    }
    passGate();
    for (const GameDetail& detail : details.value()) {
        if (detail.game.id == gameId)
            return detail;
    }
    return std::nullopt;
}

pc::Flow<core::catalogdata::TrackListings> FakeCatalogRepository::observeAllTracks() {
    return pc::map(allTracks.flow(), [](const std::vector<core::model::TrackListing>& listings) {
        return std::make_shared<const std::vector<core::model::TrackListing>>(listings);
    });
}

pc::Flow<std::optional<GameDetail>> FakeCatalogRepository::observeGameDetail(const std::string& gameId) {
    return pc::distinctUntilChanged(pc::map(details.flow(), [gameId](const std::vector<GameDetail>& all) {
        for (const GameDetail& detail : all) {
            if (detail.game.id == gameId)
                return std::optional<GameDetail>(detail);
        }
        return std::optional<GameDetail>();
    }));
}

pc::Flow<core::catalogdata::Games> FakeCatalogRepository::observeGames() {
    return pc::map(games.flow(), [](const std::vector<core::model::Game>& list) {
        return std::make_shared<const std::vector<core::model::Game>>(list);
    });
}

pc::Flow<bool> FakeCatalogRepository::observeIsBuilding() {
    return building.flow();
}

pc::Flow<std::vector<core::model::TrackListing>> FakeCatalogRepository::observeSearchableTracks() {
    return searchableTracks.flow();
}

bool FakeCatalogRepository::containsFile(const std::string&) {
    throw std::logic_error("The fake catalog holds no files");
}

std::optional<core::catalog::PlayableTrack> FakeCatalogRepository::getPlayableTrack(const std::string&) {
    throw std::logic_error("The fake catalog plays nothing");
}

std::vector<std::optional<core::catalog::PlayableTrack>> FakeCatalogRepository::getPlayableTracks(
    const std::vector<std::string>&) {
    throw std::logic_error("The fake catalog plays nothing");
}

}  // namespace orv::testing::fakes
