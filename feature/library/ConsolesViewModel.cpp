#include "feature/library/ConsolesViewModel.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/concurrent/FlowOn.hpp"
#include "platform/concurrent/FlowOperators.hpp"
#include "platform/concurrent/StateIn.hpp"
#include "platform/lang/Overloaded.hpp"

namespace orv::feature::library {

namespace pc = platform::concurrent;

ConsolesState reduceConsoles(const std::vector<core::model::Game>& games, bool isBuilding) {
    struct Count {
        std::int32_t games = 0;
        std::int64_t tracks = 0;
    };
    std::array<Count, core::model::CONSOLES.size()> counts{};
    for (const core::model::Game& game : games) {
        Count& count = counts[static_cast<std::size_t>(core::model::ordinal(core::model::console(game.system)))];
        ++count.games;
        count.tracks += game.trackCount;
    }
    ConsolesState state{.isLoading = isBuilding && games.empty()};
    for (core::model::Console console : core::model::CONSOLES) {
        const Count& count = counts[static_cast<std::size_t>(core::model::ordinal(console))];
        if (count.games == 0)
            continue;
        const std::int64_t tracks =
            std::min<std::int64_t>(std::max<std::int64_t>(count.tracks, 0), std::numeric_limits<std::int32_t>::max());
        state.consoles.push_back({console, count.games, static_cast<std::int32_t>(tracks)});
    }
    return state;
}

ConsolesViewModel::ConsolesViewModel(std::shared_ptr<core::catalogdata::CatalogRepository> catalog,
                                     pc::DispatcherPtr listWorkers)
    : catalog_(std::move(catalog)),
      // The games are counted as they come, so that the combination keeps the counts, not a copy of every game.
      states_(pc::flowOn(
          pc::combine(pc::map(catalog_->observeGames(),
                              [](const core::catalogdata::Games& games) { return reduceConsoles(*games, false); }),
                      catalog_->observeIsBuilding(),
                      [](ConsolesState counted, bool isBuilding) {
                          // No consoles counted is no games.
                          counted.isLoading = isBuilding && counted.consoles.empty();
                          return counted;
                      }),
          std::move(listWorkers))) {}

const pc::StateFlow<ConsolesState>& ConsolesViewModel::state() {
    if (!state_)
        state_.emplace(
            pc::stateIn(states_, viewModelScope(), pc::SharingStarted::WhileSubscribed(5000), ConsolesState{}));
    return *state_;
}

void ConsolesViewModel::onIntent(const ConsolesIntent& intent) {
    using I = ConsolesIntent;
    std::visit(platform::lang::Overloaded{
                   [&](const I::Open& i) { effects_.trySend(ConsolesEffect::NavigateToConsole{i.console}); },
                   [&](const I::AddConsoles&) { effects_.trySend(ConsolesEffect::AddConsoles{}); },
               },
               intent.value);
}

}  // namespace orv::feature::library
