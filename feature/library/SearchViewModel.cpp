#include "feature/library/SearchViewModel.hpp"

#include <mutex>

#include "feature/library/detail/CurrentTrack.hpp"
#include "platform/concurrent/FlowOn.hpp"
#include "platform/concurrent/FlowOperators.hpp"
#include "platform/concurrent/StateIn.hpp"
#include "platform/lang/Overloaded.hpp"

// Design note. One combination on the list workers of the query, the game index, the track index and the
// current track id; each new value of any of them searches both indexes in full (a keystroke folds only the
// query: the indexes are folded when the catalog delivers), and a track row found again is the row made before,
// unless the current track moved onto or off it. The query is a state flow of the model, so it
// outlives the pipeline's pauses; intents write it, offer an effect or hand a queue to the player, all on the
// main thread from the last published state.

namespace orv::feature::library {

namespace pc = platform::concurrent;
using GameIndex = std::shared_ptr<const GameSearchIndex>;

namespace {

pc::Flow<SearchState> searchStates(core::catalogdata::CatalogRepository& catalog,
                                   const playback::api::PlaybackController& playback,
                                   const pc::Flow<std::string>& query, const pc::DispatcherPtr& workers) {
    auto games = pc::map(catalog.observeGames(), [](const core::catalogdata::Games& list) {
        return GameIndex(std::make_shared<const GameSearchIndex>(toGameSearchIndex(list)));
    });
    auto tracks = pc::map(catalog.observeSearchableTracks(),
                          [](const std::vector<core::model::TrackListing>& list) { return toTrackSearchIndex(list); });
    // The combination is serial; the mutex guards a restarted pipeline against its old self.
    struct Rows {
        std::mutex mutex;
        SearchRows rows;
    };
    auto rows = std::make_shared<Rows>();
    return pc::flowOn(pc::combine(pc::distinctUntilChanged(query), games, tracks, detail::currentTrackIds(playback),
                                  [rows](const std::string& text, const GameIndex& gameIndex,
                                         const std::shared_ptr<const TrackSearchIndex>& trackIndex,
                                         const std::optional<std::string>& current) {
                                      std::lock_guard lock(rows->mutex);
                                      return reduceSearch(text, *gameIndex, *trackIndex, current, rows->rows);
                                  }),
                      workers);
}

}  // namespace

SearchViewModel::SearchViewModel(const std::shared_ptr<core::catalogdata::CatalogRepository>& catalog,
                                 std::shared_ptr<playback::api::PlaybackController> playback,
                                 const pc::DispatcherPtr& listWorkers)
    : playback_(std::move(playback)), states_(searchStates(*catalog, *playback_, query_, listWorkers)) {}

const pc::StateFlow<SearchState>& SearchViewModel::state() {
    if (!state_)
        state_.emplace(
            pc::stateIn(states_, viewModelScope(), pc::SharingStarted::WhileSubscribed(5000), SearchState{}));
    return *state_;
}

void SearchViewModel::onIntent(const SearchIntent& intent) {
    using I = SearchIntent;
    std::visit(platform::lang::Overloaded{
                   [&](const I::QueryChanged& i) { query_.setValue(i.query); },
                   [&](const I::OpenGame& i) { effects_.trySend(SearchEffect::NavigateToGame{i.gameId}); },
                   [&](const I::PlayTrack& i) {
                       auto queue = toPlaybackQueueFrom(state().value().tracks, i.trackId);
                       if (queue)
                           playback_->setQueue(std::move(*queue), 0, true);
                   },
                   [&](const I::Back&) { effects_.trySend(SearchEffect::NavigateBack{}); },
               },
               intent.value);
}

}  // namespace orv::feature::library
