/*
 * Keeps a small catalog in memory and answers catalog queries from it. Two state flows hold the
 * data, and both the single lookup and the observing calls read from them, so what a test writes
 * there reaches later lookups and running collections alike. A listing takes its game's title at
 * the moment it is added, so a game has to be added before its tracks. A counter beside the flows
 * tells a test how often a playable track was asked for.
 */
#pragma once

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/catalogdata/CatalogRepository.hpp"
#include "platform/concurrent/FlowOperators.hpp"
#include "platform/concurrent/StateFlow.hpp"

namespace orv::core::catalogdata::testing {

// A catalog of a few games and tracks that a test sets: games, the tracks as listings (each track's game is the
// game of the listing's title, when there is one), and the building flag. Only the calls the user-data jobs
// make are answered; the others fail. Any thread.
class FakeCatalogRepository final : public CatalogRepository {
  public:
    // Open to tests for direct changes; a title changed here does not reach listings that were
    // already added.
    platform::concurrent::MutableStateFlow<std::vector<model::Game>> games;
    platform::concurrent::MutableStateFlow<std::vector<model::TrackListing>> tracks;
    // Nothing in the class changes this flag: a test sets it to play a catalog build starting or
    // ending.
    platform::concurrent::MutableStateFlow<bool> building{false};

    // Adds a game and returns it.
    model::Game addGame(const std::string& id, const std::string& title) {
        model::Game game{.id = id, .title = title};
        // The list is taken by value, extended and handed back as the new value. The game is
        // copied into it, not moved, because it is returned below. Ids are not checked, so adding
        // one twice keeps both games.
        games.update([&](std::vector<model::Game> list) {
            list.push_back(game);
            return list;
        });
        return game;
    }
    // Adds a track of the game with that id (a game of no title when there is none).
    void addTrack(const std::string& id, const std::string& gameId, std::optional<std::string> title,
                  std::optional<std::int64_t> lengthMs = std::nullopt) {
        model::TrackListing listing;
        listing.track.id = id;
        listing.track.gameId = gameId;
        listing.track.title = std::move(title);
        listing.track.lengthMs = lengthMs;
        // Runs through to the end, so of two games with one id the later title wins: after ("g",
        // "A") and ("g", "B") a track of "g" is listed under "B".
        for (const model::Game& game : games.value()) {
            if (game.id == gameId)
                listing.gameTitle = game.title;
        }
        tracks.update([&](std::vector<model::TrackListing> list) {
            list.push_back(listing);
            return list;
        });
    }
    // Takes the lock because the lookups being counted may run on another thread than the test's.
    int playableTrackCalls() {
        const std::lock_guard lock(mutex_);
        return playableTrackCalls_;
    }

    // Counts the call before searching, so a lookup that finds nothing counts too. With a
    // duplicate id the track added first is returned.
    std::optional<catalog::PlayableTrack> getPlayableTrack(const std::string& trackId) override {
        {
            // Held for the count alone; the search below runs without the lock.
            const std::lock_guard lock(mutex_);
            ++playableTrackCalls_;
        }
        for (const model::TrackListing& listing : tracks.value()) {
            if (listing.track.id != trackId)
                continue;
            // Of the game, just the id and title are filled in; the rest of the answer keeps its
            // defaults.
            catalog::PlayableTrack playable;
            playable.track = listing.track;
            playable.game.id = listing.track.gameId;
            playable.game.title = listing.gameTitle;
            return playable;
        }
        return std::nullopt;
    }
    platform::concurrent::Flow<TrackListings> observeAllTracks() override {
        // Each emission copies the list into a new shared one, so two collectors get equal
        // contents behind different pointers.
        return platform::concurrent::map(platform::concurrent::Flow<std::vector<model::TrackListing>>(tracks),
                                         [](const std::vector<model::TrackListing>& listings) {
                                             return std::make_shared<const std::vector<model::TrackListing>>(listings);
                                         });
    }
    platform::concurrent::Flow<Games> observeGames() override {
        return platform::concurrent::map(platform::concurrent::Flow<std::vector<model::Game>>(games),
                                         [](const std::vector<model::Game>& list) {
                                             return std::make_shared<const std::vector<model::Game>>(list);
                                         });
    }
    platform::concurrent::Flow<bool> observeIsBuilding() override { return building; }

    bool containsFile(const std::string&) override { throw std::logic_error("not used"); }
    GameIdSet gamesWhollyAmong(const TrackIdSet&) override { throw std::logic_error("not used"); }
    std::optional<model::GameDetail> getGameDetail(const std::string&) override { throw std::logic_error("not used"); }
    std::vector<std::optional<catalog::PlayableTrack>> getPlayableTracks(const std::vector<std::string>&) override {
        throw std::logic_error("not used");
    }
    // Throws at the call itself, before there is a flow to collect.
    platform::concurrent::Flow<std::optional<model::GameDetail>> observeGameDetail(const std::string&) override {
        throw std::logic_error("not used");
    }
    platform::concurrent::Flow<std::vector<model::TrackListing>> observeSearchableTracks() override {
        throw std::logic_error("not used");
    }

  private:
    std::mutex mutex_;
    int playableTrackCalls_ = 0;
};

}  // namespace orv::core::catalogdata::testing
