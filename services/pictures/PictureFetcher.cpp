// The fetcher's state is the set of games tried in this process: it grows with each pass while the setting is
// on and is emptied when the setting goes off. Passes run one at a time, so the set needs no lock.
#include "services/pictures/PictureFetcher.hpp"

#include "platform/concurrent/CancelledError.hpp"
#include "platform/concurrent/Channel.hpp"
#include "platform/concurrent/FlowOperators.hpp"
#include "platform/concurrent/Task.hpp"
#include "services/library/FetchedPictureFiles.hpp"

#include <exception>
#include <optional>
#include <stdexcept>
#include <unordered_set>
#include <utility>

namespace orv::services::pictures {

namespace concurrent = platform::concurrent;
using core::model::Game;

namespace {

constexpr std::string_view LOCAL_PREFIX = "local-";
constexpr std::string_view PICTURE_EXTENSION = ".png";

// One pass to make: the setting and the catalog's games.
struct Pass {
    bool fetch = false;
    std::vector<Game> games;

    bool operator==(const Pass&) const = default;
};

bool isLocal(const Game& game) {
    return std::string_view(game.id).starts_with(LOCAL_PREFIX);
}

std::string pictureNameOf(const Game& game) {
    return game.id + std::string(PICTURE_EXTENSION);
}

}  // namespace

class PictureFetcher::Passes {
  public:
    explicit Passes(Collaborators with) : with_(std::move(with)) {}

    void handle(const Pass& pass, std::stop_token stop) {
        try {
            if (pass.fetch)
                fetchFor(pass.games, stop);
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
    void fetchFor(const std::vector<Game>& games, std::stop_token stop) {
        std::vector<const Game*> pending;
        for (const Game& game : games) {
            if (isLocal(game) && !game.artwork && !tried_.contains(game.id))
                pending.push_back(&game);
        }
        if (pending.empty())
            return;
        const auto listed = with_.pictures->list();
        const std::unordered_set<std::string> existing(listed.begin(), listed.end());
        int found = 0;
        for (const Game* game : pending) {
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
            if (!address)
                continue;
            const auto bytes = with_.downloader->png(*address, stop);
            if (!bytes) {
                with_.log->info("No picture for " + game->title + ": " + *address + " could not be fetched");
                continue;
            }
            with_.pictures->write(name, *bytes);
            ++found;
        }
        if (found == 0)
            return;
        std::unordered_set<std::string> wanted;
        for (const Game& game : games) {
            if (isLocal(game))
                wanted.insert(pictureNameOf(game));
        }
        for (const std::string& name : with_.pictures->list()) {
            if (!wanted.contains(name))
                with_.pictures->remove(name);
        }
        with_.log->info("Pictures for added games: " + std::to_string(found) + " found");
        with_.refresh(stop);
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
    std::unordered_set<std::string> tried_;  // only touched by the pass running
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
    if (!with.scope || !with.io)
        throw std::invalid_argument("The picture fetcher needs a scope and the IO pool");
    auto& scope = *with.scope;
    const auto setting = concurrent::distinctUntilChanged(concurrent::map(
        with.preferences->preferences(), [](const core::preferences::UserPreferences& p) { return p.fetchPictures; }));
    auto pairs =
        concurrent::combine(setting, with.catalog->observeGames(), [](bool fetch, const std::vector<Game>& games) {
            return Pass{fetch, games};
        });
    passes_ = std::make_shared<Passes>(std::move(with));
    scope.launch(runCollector(passes_, std::move(pairs), scope.stopToken()));
}

}  // namespace orv::services::pictures
