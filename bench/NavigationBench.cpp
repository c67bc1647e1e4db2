// ui/navigation, ui/overlay: a navigation display at 1920x1080 whose entries hold a 1,000-row lazy list of
// BasicText rows. Pushing an entry and popping it again (two frames: compose the new list, then the old one back
// from its saved place, its model cleared); and a dialog standing open over the list, which must ask for no frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchScene.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "ui/foundation/BasicText.hpp"
#include "ui/foundation/TextServices.hpp"
#include "ui/host/WindowEnvironment.hpp"
#include "ui/input/Focus.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/ComposeScene.hpp"
#include "ui/lazy/LazyList.hpp"
#include "ui/lifecycle/ViewModel.hpp"
#include "ui/navigation/NavDisplay.hpp"
#include "ui/overlay/Dialog.hpp"

namespace {

using namespace orv::ui;

// Drives a retained UI scene by hand to time navigation and to check that a standing dialog stays
// quiet. The fixture composes one scene from two pieces of state, a back stack and a dialog flag.
// The benchmarks change only that state and then call frame(), which is where the change reaches
// the screen. Construction already renders the first list, so the timed loops start from a
// composed scene. Both loops undo their change before they end, so every iteration starts from the
// same state.
class ListModel : public lifecycle::ViewModel {};

struct NavigatedLists : orv::bench::BenchScene {
    input::NoHapticFeedback haptics;
    // Built from `haptics`, so that member has to stay declared above it.
    host::WindowEnvironment environment{true, true, haptics, main};
    input::FocusManager focus;
    navigation::NavBackStack<std::string> stack{"games"};
    runtime::MutableState<bool> dialog{false};
    // A made-up clock that frame() moves on by 16 each time, so animation time doesn't depend on
    // how fast the machine renders.
    int64_t now = 0;

    NavigatedLists() {
        const foundation::BasicTextOptions options{.style = {.color = graphics::Color::WHITE,
                                                             .fontSize = unit::Sp{16.f},
                                                             .fontFamily = "font:base",
                                                             .lineHeight = unit::Sp{22.f}},
                                                   .maxLines = 1};
        // `options` is captured by value because the content runs again after the constructor has
        // returned; `this` is kept too, so the fixture must stay where it was built.
        scene->setContent([this, options] {
            environment.provideLocals([&] {
                runtime::CompositionLocalProvider(
                    {foundation::LocalTextServices.provides(services), input::LocalFocusManager.provides(&focus)}, [&] {
                        navigation::NavDisplay(
                            stack,
                            navigation::NavDisplayOptions<std::string>{
                                .entryProvider = [options](const std::string& key) {
                                    return navigation::NavEntry<std::string>{
                                        .key = key, .content = [options](const std::string& shown) {
                                            // The result is dropped: the call is here so that an
                                            // entry has a model for its pop to clear.
                                            lifecycle::viewModel<ListModel>();
                                            lazy::LazyColumn(
                                                layout::Modifier().fillMaxSize(), {}, [&](lazy::LazyListScope& list) {
                                                    // `i` counts from 0 and the label from 1, so the
                                                    // first row of the root entry reads "games 1. Stage
                                                    // — ボス戦".
                                                    list.items(1000, [&](const lazy::LazyItemScope&, int i) {
                                                        foundation::BasicText(
                                                            shown + " " + std::to_string(i + 1) + ". Stage — ボス戦",
                                                            {}, options);
                                                    });
                                                });
                                        }};
                                }});
                        if (dialog.value()) {
                            overlay::Dialog([] {}, {},
                                            [&] {
                                                layout::Box(layout::Modifier()
                                                                .size(unit::Dp{400.f}, unit::Dp{200.f})
                                                                .background(graphics::Color::WHITE));
                                            });
                        }
                    });
            });
        });
        frame();
    }
    void frame() {
        // Posted work runs before the render, so whatever it changes is part of this frame.
        main->runPending();
        now += 16;
        scene->render(now);
    }
    // After the scene (the base's destructor) the window's models go.
    ~NavigatedLists() {
        // The scene's content uses the stack, the flag and the environment, and members are
        // destroyed before the base; left to the base, the scene would outlive them.
        scene.reset();
        environment.viewModelStore().clear();
    }
};

void BM_NavigationPushAndPopListEntry(benchmark::State& state) {
    NavigatedLists lists;
    for (auto _ : state) {
        lists.stack.add("detail");
        lists.frame();
        lists.stack.removeLast();
        lists.frame();
    }
    // Two frames per iteration, as an inverted rate, gives seconds per frame: 10 iterations in 0.4
    // s are 50 frames a second, shown as 0.02 s.
    state.counters["frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * 2,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NavigationPushAndPopListEntry)->Unit(benchmark::kMillisecond);

// The dialog opens (one frame), then 100 turns without input.
void BM_DialogStandingIdle(benchmark::State& state) {
    NavigatedLists lists;
    double idleFrames = 0;
    for (auto _ : state) {
        lists.dialog.setValue(true);
        lists.frame();
        // Read after the opening frame, so the draw that shows the dialog isn't counted against
        // it.
        uint64_t draws = lists.scene->drawCount();
        for (int turn = 0; turn < 100; ++turn) {
            // Asked before frame(), which renders whether or not a frame was wanted.
            if (lists.scene->needsFrame())
                ++idleFrames;
            lists.frame();
        }
        if (lists.scene->drawCount() != draws)
            state.SkipWithError("an idle dialog drew");
        lists.dialog.setValue(false);
        lists.frame();
    }
    // A total over all iterations, not an average: with 10 of them, 0 to 1,000.
    state.counters["idleFrames"] = idleFrames;
}
BENCHMARK(BM_DialogStandingIdle)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
