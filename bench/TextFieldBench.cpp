// ui/textfield: one keystroke into a focused field above 1,000 BasicText rows at 1920x1080, from the key or text
// event to the drawn frame. Keystrokes alternate between typing a letter and Backspace, so the text stays short.
#include "bench/BenchFonts.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "ui/foundation/BasicText.hpp"
#include "ui/foundation/TextServices.hpp"
#include "ui/input/BackHandler.hpp"
#include "ui/input/Focus.hpp"
#include "ui/input/KeyInput.hpp"
#include "ui/layout/ComposeScene.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/textfield/BasicTextField.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace orv::ui;

// Measures a single keystroke per iteration, through the same key dispatcher for text commits and
// key presses, then the render and the tasks left pending on main. The field sits in one
// composition with 1,000 text rows, so any recomposition that spreads beyond the field shows up in
// the time and in the recompositions counter. Composition, focus and pending work are settled
// before timing starts, in that order, and the composition is disposed before main is drained at
// the end.
void BM_TextFieldKeystrokeAbove1000Rows(benchmark::State& state) {
    auto services = std::make_shared<foundation::TextServices>(orv::bench::loadBenchFonts(), 2048);
    std::vector<std::string> rows;
    for (int i = 0; i < 1000; ++i)
        rows.push_back(std::to_string(i + 1) + ". Overworld かなカナ — Boss Battle ÉÀ");

    auto main = orv::platform::concurrent::MainDispatcher::forTests();
    layout::ComposeScene scene(
        main, {.width = 1920, .height = 1080, .density = {1, 1.f}, .background = graphics::Color::BLACK});
    input::BackDispatcher back;
    input::FocusManager focus;
    // The dispatcher is built on the same focus manager that the composition receives below; with
    // two different ones, keystrokes would not reach the focused field.
    input::KeyInputDispatcher keys(scene, focus, back);
    input::FocusRequester requester;
    textfield::TextFieldState field("mega man");
    const foundation::TextStyle style{.color = graphics::Color::WHITE,
                                      .fontSize = unit::Sp{16.f},
                                      .fontFamily = "font:base",
                                      .lineHeight = unit::Sp{22.f}};
    scene.setContent([&] {
        runtime::CompositionLocalProvider(
            {foundation::LocalTextServices.provides(services), input::LocalFocusManager.provides(&focus)}, [&] {
                layout::Column([&] {
                    // The requester is tied to the field through its modifier, which is how the
                    // code outside the composition can focus it later.
                    textfield::BasicTextField(
                        field, layout::Modifier().width(unit::Dp{480.f}).then(input::focusRequester(requester)),
                        {.textStyle = style, .cursorColor = graphics::Color::WHITE});
                    layout::Row([&] {
                        for (int column = 0; column < 4; ++column) {
                            layout::Column(layout::Modifier().width(unit::Dp{480.f}), [&, column] {
                                for (int i = column * 250; i < (column + 1) * 250; ++i)
                                    foundation::BasicText(rows[static_cast<std::size_t>(i)], {}, {.style = style});
                            });
                        }
                    });
                });
            });
    });
    // The field must be composed before its requester can focus it. The second render takes in the
    // focus change, and running main until idle finishes the work this starts, so the first timed
    // keystroke doesn't pay for it.
    scene.render(0);
    requester.requestFocus();
    scene.render(0);
    main->runUntilIdle();
    // Read after the setup, so the counter leaves out the recompositions of the first two renders.
    uint64_t recompositions = scene.composition().recompositionCount();
    bool type = true;
    for (auto _ : state) {
        if (type) {
            keys.sendText({input::TextInputEvent::Kind::COMMIT, "a", 0});
        } else {
            keys.sendKey({input::Key::BACKSPACE, input::KeyEventType::DOWN, {}, false});
        }
        // Each Backspace removes the "a" just typed, so the text goes from "mega man" to nine
        // characters and back, and the cost doesn't grow with the number of iterations.
        type = !type;
        scene.render(0);
        main->runPending();
    }
    // Averages over both kinds of keystroke: 1,500 recompositions in 1,000 iterations would give
    // 1.5. The casts keep the fraction that integer division would drop.
    state.counters["recompositions/keystroke"] =
        static_cast<double>(scene.composition().recompositionCount() - recompositions) /
        static_cast<double>(state.iterations());
    // The caret's blink is cancelled with the composition; let it unwind on its dispatcher.
    scene.composition().dispose();
    main->runUntilIdle();
}
BENCHMARK(BM_TextFieldKeystrokeAbove1000Rows)->Unit(benchmark::kMillisecond);

}  // namespace
