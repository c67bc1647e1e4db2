#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogdata/CatalogRepository.hpp"
#include "testing/fakes/FakeSource.hpp"

namespace orv::testing::fakes {

// A catalog a test fills: games, all tracks, the searchable tracks, the games' details and the building flag, each
// a source the test sets (or withholds, so it has delivered nothing yet). observeGameDetail and getGameDetail
// answer from `details`, gamesWhollyAmong from the details' tracks. The two blocking queries wait while the
// gate is held and count their calls. Playable tracks and file lookups are not answered (they throw).
// Thread affinity: any thread.
class FakeCatalogRepository final : public core::catalogdata::CatalogRepository {
  public:
    FakeSource<std::vector<core::model::Game>> games;
    FakeSource<std::vector<core::model::TrackListing>> allTracks;
    FakeSource<std::vector<core::model::TrackListing>> searchableTracks;
    FakeSource<std::vector<core::model::GameDetail>> details;
    FakeSource<bool> building{false};

    // Adds the detail (replacing one of the same game id) to `details`.
    void putDetail(const core::model::GameDetail& detail);

    // While held, getGameDetail and gamesWhollyAmong wait (on their own threads) until release().
    void hold();
    void release();
    // Calls waiting at the gate now.
    int waiting() const;
    // Returns once at least `calls` calls wait at the gate.
    void awaitWaiting(int calls) const;
    int gameDetailCalls() const;
    int gamesWhollyAmongCalls() const;
    // The sets gamesWhollyAmong was asked about, in call order.
    std::vector<core::catalogdata::TrackIdSet> whollyAmongAsked() const;

    core::catalogdata::GameIdSet gamesWhollyAmong(const core::catalogdata::TrackIdSet& trackIds) override;
    std::optional<core::model::GameDetail> getGameDetail(const std::string& gameId) override;
    platform::concurrent::Flow<core::catalogdata::TrackListings> observeAllTracks() override;
    platform::concurrent::Flow<std::optional<core::model::GameDetail>> observeGameDetail(
        const std::string& gameId) override;
    platform::concurrent::Flow<core::catalogdata::Games> observeGames() override;
    platform::concurrent::Flow<bool> observeIsBuilding() override;
    platform::concurrent::Flow<std::vector<core::model::TrackListing>> observeSearchableTracks() override;

    bool containsFile(const std::string& sha256) override;
    std::optional<core::catalog::PlayableTrack> getPlayableTrack(const std::string& trackId) override;
    std::vector<std::optional<core::catalog::PlayableTrack>> getPlayableTracks(
        const std::vector<std::string>& trackIds) override;

  private:
    void passGate();

    mutable std::mutex mutex_;  // guards everything below
    std::condition_variable opened_;
    mutable std::condition_variable arrived_;  // a call came to the gate
    bool held_ = false;
    int waiting_ = 0;
    int gameDetailCalls_ = 0;
    int gamesWhollyAmongCalls_ = 0;
    std::vector<core::catalogdata::TrackIdSet> whollyAmongAsked_;
};

}  // namespace orv::testing::fakes
