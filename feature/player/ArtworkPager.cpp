#include "feature/player/ArtworkPager.hpp"

#include <memory>

#include "design/component/OrvelArtwork.hpp"
#include "design/component/OrvelWindow.hpp"
#include "platform/concurrent/CollectLatest.hpp"
#include "platform/concurrent/Delay.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RatioSize.hpp"
#include "ui/pager/HorizontalPager.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/runtime/SnapshotFlow.hpp"

namespace orv::feature::player {

namespace concurrent = platform::concurrent;
using ui::layout::Modifier;
using namespace ui::unit::literals;

namespace {

constexpr int PREVIOUS_PAGE = 0;
constexpr int CURRENT_PAGE = 1;
constexpr int NEXT_PAGE = 2;
constexpr float PICTURE_RATIO = 16.f / 15.f;

// The track the pager was last centred for.
struct ShownTrack {
    std::optional<std::string> key;
};

// What the watcher does with a page the pager settled on. `restored` is the first page the watcher saw, when the
// screen came back on a side page: its swipe was answered before, so it only slides back.
concurrent::Task<void> settledOn(int page, bool restored, ui::pager::PagerState pager,
                                 ui::runtime::MutableState<PlayerUiState> state,
                                 ui::runtime::MutableState<PlayerIntentSink> sink) {
    if (page == CURRENT_PAGE)
        co_return;
    const PlayerUiState& now = state.peek();
    const bool neighbour = page == NEXT_PAGE ? now.hasNextTrack : now.hasPreviousTrack;
    if (neighbour && !restored) {
        (*sink.peek())(page == NEXT_PAGE ? PlayerIntent{intent::Next{}} : PlayerIntent{intent::PreviousTrack{}});
        co_await concurrent::delay(ARTWORK_SETTLE_MS);
    }
    co_await pager.animateScrollToPage(CURRENT_PAGE);
}

}  // namespace

void Picture(const std::optional<std::string>& address, const Modifier& modifier, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        design::component::OrvelPanel(modifier.then(ui::layout::aspectRatio(PICTURE_RATIO, true)),
                                      ui::layout::PaddingValues{1_dp, 1_dp, 1_dp, 1_dp},
                                      [&] { design::component::OrvelArtwork(address, Modifier().fillMaxSize()); });
    });
}

void Artwork(const PlayerUiState& state, const PlayerIntentSink& sink, const Modifier& modifier,
             const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const ui::pager::PagerState pager = ui::pager::rememberPagerState(CURRENT_PAGE, 3);
        auto& shown = ui::runtime::remember([&] { return std::make_shared<ShownTrack>(ShownTrack{state.trackKey}); });
        if (shown->key != state.trackKey) {
            shown->key = state.trackKey;
            // Asked once the composition is applied, not in the middle of it.
            ui::runtime::SideEffect([pager] { pager.requestScrollToPage(CURRENT_PAGE); });
        }
        const auto latestState = ui::runtime::rememberUpdatedState(state);
        const auto latestSink = ui::runtime::rememberUpdatedState(sink);
        concurrent::Scope* effects = &ui::runtime::currentComposer().effectScope();
        ui::runtime::DisposableEffect(
            pager, [pager, latestState, latestSink, effects](ui::runtime::DisposableEffectScope& scope) {
                auto firstValue = std::make_shared<bool>(true);
                auto watching = std::make_shared<concurrent::Subscription>(
                    concurrent::collectLatest<int>(ui::runtime::snapshotFlow([pager] { return pager.settledPage(); }),
                                                   *effects, [pager, latestState, latestSink, firstValue](int page) {
                                                       const bool restored = std::exchange(*firstValue, false);
                                                       return settledOn(page, restored, pager, latestState, latestSink);
                                                   }));
                return scope.onDispose([watching] { watching->unsubscribe(); });
            });
        const PlayerUiState shownState = state;
        ui::pager::HorizontalPager(
            pager, modifier, {.userScrollEnabled = state.hasPreviousTrack || state.hasNextTrack},
            [shownState](int page) {
                ui::layout::Box(Modifier().fillMaxSize(), {.contentAlignment = ui::layout::Alignment::CENTER}, [&] {
                    if (page == CURRENT_PAGE) {
                        Picture(shownState.artwork, Modifier().testTag("now-playing-artwork"));
                    } else if (page == PREVIOUS_PAGE && shownState.hasPreviousTrack) {
                        Picture(shownState.previousArtwork);
                    } else if (page == NEXT_PAGE && shownState.hasNextTrack) {
                        Picture(shownState.nextArtwork);
                    }
                });
            });
    });
}

}  // namespace orv::feature::player
