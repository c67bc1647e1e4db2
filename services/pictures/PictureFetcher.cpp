// The fetcher's state is the set of games tried in this process, which grows with each pass while the setting is on
// and is emptied when the setting goes off, and the unmatched games' lines, read from their file once and written
// back whenever a pass changes them. Passes run one at a time, so neither needs a lock.
#include "services/pictures/PictureFetcher.hpp"

#include "platform/concurrent/CancelledError.hpp"
#include "platform/concurrent/Channel.hpp"
#include "platform/concurrent/FlowOperators.hpp"
#include "platform/concurrent/Task.hpp"
#include "platform/hash/Sha256.hpp"
#include "services/library/FetchedPictureFiles.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace orv::services::pictures {

namespace concurrent = platform::concurrent;
using core::model::Game;

namespace {

constexpr std::string_view LOCAL_PREFIX = "local-";

// What a pass needs of the catalog's games: those made from the user's own files, as pointers into the catalog's
// list, which they keep (the list is immutable and the catalog's other observers hold it already).
struct LocalGames {
    core::catalogdata::Games all = std::make_shared<const std::vector<Game>>();
    std::vector<const Game*> local;

    // The same games as far as pictures go: id, title, system and whether they have artwork.
    bool operator==(const LocalGames& other) const {
        return all == other.all || std::equal(local.begin(), local.end(), other.local.begin(), other.local.end(),
                                              [](const Game* a, const Game* b) {
                                                  return a->id == b->id && a->title == b->title &&
                                                         a->system == b->system &&
                                                         a->artwork.has_value() == b->artwork.has_value();
                                              });
    }
};

// One pass to make: the setting and the catalog's local games. The games are shared, not copied, on their way
// through the pairing and the newest pass kept; passes are equal when their games are. An equal list the catalog
// emits later is not taken up, so the newest pass may keep an older list alive until the local games change.
struct Pass {
    bool fetch = false;
    std::shared_ptr<const LocalGames> games = std::make_shared<const LocalGames>();

    bool operator==(const Pass& other) const { return fetch == other.fetch && *games == *other.games; }
};

std::shared_ptr<const LocalGames> localGamesOf(const core::catalogdata::Games& games) {
    auto local = std::make_shared<LocalGames>();
    local->all = games;
    for (const Game& game : *games) {
        if (std::string_view(game.id).starts_with(LOCAL_PREFIX))
            local->local.push_back(&game);
    }
    return local;
}

std::string pictureNameOf(const Game& game) {
    return library::FetchedPictureFiles::nameOfGame(game.id);
}

// The ids of the games tried. A local game's id ("local-" and 16 lower-case hex digits) is kept as the number its
// digits write, so a big library's first pass makes no string per game; any other id is kept as it is.
class TriedIds {
  public:
    bool contains(std::string_view id) const {
        const auto number = numberOf(id);
        return number ? numbers_.contains(*number) : others_.contains(std::string(id));
    }
    void insert(std::string_view id) {
        if (const auto number = numberOf(id))
            numbers_.insert(*number);
        else
            others_.emplace(id);
    }
    void reserve(std::size_t count) { numbers_.reserve(count); }
    void clear() {
        numbers_.clear();
        others_.clear();
    }

  private:
    static constexpr std::size_t LOCAL_DIGITS = 16;

    static std::optional<std::uint64_t> numberOf(std::string_view id) {
        if (id.size() != LOCAL_PREFIX.size() + LOCAL_DIGITS || !id.starts_with(LOCAL_PREFIX))
            return std::nullopt;
        std::uint64_t number = 0;
        for (const char c : id.substr(LOCAL_PREFIX.size())) {
            const std::size_t digit = platform::hash::Sha256::HEX_ALPHABET.find(c);
            if (digit == std::string_view::npos)
                return std::nullopt;
            number = number << 4 | digit;
        }
        return number;
    }

    std::unordered_set<std::uint64_t> numbers_;
    std::unordered_set<std::string> others_;
};

}  // namespace

class PictureFetcher::Passes {
  public:
    explicit Passes(Collaborators with) : with_(std::move(with)) {}

    void handle(const Pass& pass, std::stop_token stop) {
        try {
            if (pass.fetch)
                fetchFor(pass.games->local, stop);
            else
                removeAll(stop);
        } catch (const concurrent::CancelledError&) {
            // The scope ends: so does the pass.
        } catch (const std::exception& error) {
            with_.log->error("Pictures for added games failed", error);
        }
    }

    const Collaborators& with() const { return with_; }

  private:
    void fetchFor(const std::vector<const Game*>& games, std::stop_token stop) {
        if (!unmatchedLoaded_) {
            unmatched_ = with_.unmatched->load();
            unmatchedLoaded_ = true;
            tried_.reserve(games.size());
        }
        // The games to look up, each with its line among the unmatched; those kept as unmatched count as tried.
        std::vector<std::pair<const Game*, UnmatchedTitles::Line>> pending;
        std::unordered_map<core::model::GameSystem, std::string> fingerprints;
        // The unmatched lines of this pass's games. While sawAll holds they are distinct: the games they came from
        // went into tried_ at once, so a second game of the same id would have been skipped.
        std::vector<const UnmatchedTitles::Line*> seen;
        seen.reserve(games.size());
        bool sawAll = true;  // every game without artwork was looked at, none skipped as tried
        for (const Game* game : games) {
            if (game->artwork)
                continue;
            if (tried_.contains(game->id)) {
                sawAll = false;
                continue;
            }
            auto fingerprint = fingerprints.find(game->system);
            if (fingerprint == fingerprints.end())
                fingerprint = fingerprints.emplace(game->system, with_.finder->fingerprint(game->system, stop)).first;
            const auto line = UnmatchedTitles::lineOf(game->id, game->title, game->system, fingerprint->second);
            if (const auto kept = unmatched_.find(line); kept != unmatched_.end()) {
                tried_.insert(game->id);
                seen.push_back(&*kept);
            } else {
                pending.emplace_back(game, line);
            }
        }
        // The lines of games gone, when this pass can tell.
        bool unmatchedChanged = false;
        if (sawAll && seen.size() != unmatched_.size()) {
            UnmatchedTitles::Lines kept;
            kept.reserve(seen.size());
            for (const UnmatchedTitles::Line* line : seen)
                kept.insert(*line);
            unmatched_ = std::move(kept);
            unmatchedChanged = true;
        }
        int found = 0;
        try {
            found = fetchPending(pending, unmatchedChanged, stop);
        } catch (...) {
            // What the pass learnt before its end is kept.
            if (unmatchedChanged)
                with_.unmatched->save(unmatched_);
            throw;
        }
        if (unmatchedChanged)
            with_.unmatched->save(unmatched_);
        if (found == 0)
            return;
        std::unordered_set<std::string> wanted;
        for (const Game* game : games)
            wanted.insert(pictureNameOf(*game));
        for (const std::string& name : with_.pictures->list()) {
            if (!wanted.contains(name))
                with_.pictures->remove(name);
        }
        with_.log->info("Pictures for added games: " + std::to_string(found) + " found");
        with_.refresh(stop);
    }

    // Looks the games up, fetches and stores the pictures found, and keeps the games the lists do not name as
    // unmatched (`unmatchedChanged` then holds); the number of games with a picture.
    int fetchPending(const std::vector<std::pair<const Game*, UnmatchedTitles::Line>>& pending, bool& unmatchedChanged,
                     std::stop_token stop) {
        if (pending.empty())
            return 0;
        const auto listed = with_.pictures->list();
        const std::unordered_set<std::string> existing(listed.begin(), listed.end());
        int found = 0;
        for (const auto& [game, line] : pending) {
            concurrent::throwIfStopped(stop);
            tried_.insert(game->id);
            const std::string name = pictureNameOf(*game);
            if (!library::FetchedPictureFiles::isName(name))
                continue;
            if (existing.contains(name)) {
                ++found;
                continue;
            }
            const auto address = with_.finder->find(game->title, game->system, with_.language.value(), stop);
            if (!address) {
                unmatchedChanged = unmatched_.insert(line).second || unmatchedChanged;
                continue;
            }
            const auto bytes = with_.downloader->png(*address, stop);
            if (!bytes) {
                with_.log->info("No picture for " + game->title + ": " + *address + " could not be fetched");
                continue;
            }
            with_.pictures->write(name, *bytes);
            ++found;
        }
        return found;
    }

    void removeAll(std::stop_token stop) {
        tried_.clear();
        const auto names = with_.pictures->list();
        if (names.empty())
            return;
        for (const std::string& name : names)
            with_.pictures->remove(name);
        with_.refresh(stop);
    }

    const Collaborators with_;
    // Only touched by the pass running.
    TriedIds tried_;
    UnmatchedTitles::Lines unmatched_;  // the lines kept, read at the first pass that fetches
    bool unmatchedLoaded_ = false;
};

namespace {

// Holds the collection for as long as the scope lives: the pairs of setting and games feed the newest pass to
// make, and the passes are made one at a time on the IO pool.
concurrent::Task<void> runCollector(std::shared_ptr<PictureFetcher::Passes> passes, concurrent::Flow<Pass> pairs,
                                    std::stop_token stop) {
    const concurrent::MutableStateFlow<std::optional<Pass>> latest;
    const auto io = passes->with().io;
    const auto feed = pairs.collect(io, [latest](const Pass& pass) { latest.setValue(pass); });
    const auto work = latest.collect(io, [passes, stop](const std::optional<Pass>& pass) {
        if (pass)
            passes->handle(*pass, stop);
    });
    // Nothing is ever sent: the task waits here, holding both subscriptions, until its scope is cancelled.
    concurrent::Channel<int> never(1);
    for (;;)
        co_await never.receive();
}

}  // namespace

PictureFetcher::PictureFetcher(Collaborators with) {
    if (!with.scope || !with.io || !with.unmatched)
        throw std::invalid_argument("The picture fetcher needs a scope, the IO pool and the unmatched titles");
    auto& scope = *with.scope;
    const auto setting = concurrent::distinctUntilChanged(concurrent::map(
        with.preferences->preferences(), [](const core::preferences::UserPreferences& p) { return p.fetchPictures; }));
    auto pairs = concurrent::combine(setting, concurrent::map(with.catalog->observeGames(), localGamesOf),
                                     [](bool fetch, const std::shared_ptr<const LocalGames>& games) {
                                         return Pass{fetch, games};
                                     });
    passes_ = std::make_shared<Passes>(std::move(with));
    scope.launch(runCollector(passes_, std::move(pairs), scope.stopToken()));
}

}  // namespace orv::services::pictures
