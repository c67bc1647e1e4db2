#include "ui/window/tests/WindowDemo.hpp"

#include <algorithm>

#include "ui/input/Clickable.hpp"
#include "ui/input/HorizontalDragDetector.hpp"
#include "ui/input/PointerInput.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/scroll/ScrollModifiers.hpp"

namespace orv::ui::window::demo {

namespace {

using layout::Box;
using layout::Modifier;
using unit::Dp;

Dp dp(int v) {
    return Dp{static_cast<float>(v)};
}

void DemoButton(const unit::IntRect& at, runtime::MutableState<int> clicks, const char* tag,
                const runtime::Site& site) {
    runtime::group(site, [&] {
        auto& source = runtime::remember([] { return input::MutableInteractionSource(); });
        graphics::Color color = source.isPressed() ? PRESSED : clicks.value() > 0 ? CLICKED : BUTTON;
        Box(Modifier()
                .offset(dp(at.left), dp(at.top))
                .size(dp(at.width()), dp(at.height()))
                .testTag(tag)
                .background(color)
                .then(input::clickable([clicks] { clicks.update([](int n) { return n + 1; }); },
                                       {.role = layout::Role::BUTTON, .interactionSource = source})));
    });
}

void LongColumn(const scroll::ScrollState& state) {
    // The state animates (flings) on this composition's frames.
    state.setFrameClock(runtime::currentComposer().frameClock());
    layout::Column(Modifier()
                       .offset(dp(COLUMN.left), dp(COLUMN.top))
                       .size(dp(COLUMN.width()), dp(COLUMN.height()))
                       .testTag("column")
                       .then(scroll::verticalScroll(state)),
                   [] {
                       for (int i = 0; i < ROW_COUNT; ++i)
                           Box(Modifier().fillMaxWidth().height(dp(ROW_HEIGHT)).background(i % 2 ? ODD_ROW : EVEN_ROW));
                   });
}

}  // namespace

void WindowDemo(const DemoState& state) {
    Box(Modifier().fillMaxSize().background(BACKGROUND), [&] {
        DemoButton(FIRST_BUTTON, state.firstClicks, "first", runtime::Site::current());
        DemoButton(SECOND_BUTTON, state.secondClicks, "second", runtime::Site::current());
        LongColumn(state.column);
        auto knob = state.knobX;
        float maxX = static_cast<float>(DRAG_AREA.width() - DRAG_AREA.height());
        Box(Modifier()
                .offset(dp(DRAG_AREA.left), dp(DRAG_AREA.top))
                .size(dp(DRAG_AREA.width()), dp(DRAG_AREA.height()))
                .background(TRACK)
                .testTag("drag area")
                .then(input::pointerInput(0,
                                          [knob, maxX](input::PointerInputScope s) {
                                              input::HorizontalDragCallbacks callbacks{
                                                  .onHorizontalDrag = [knob, maxX, density = s.density()](
                                                                          const input::PointerInputChange&, float dx) {
                                                      knob.update([&](float x) {
                                                          return std::clamp(x + dx / float(density.density), 0.f, maxX);
                                                      });
                                                  }};
                                              return input::detectHorizontalDragGestures(s, callbacks);
                                          })),
            [&] {
                Box(Modifier()
                        .offset([knob](const unit::Density& d) {
                            return unit::IntOffset{d.roundToPx(Dp{knob.value()}), 0};
                        })
                        .size(dp(DRAG_AREA.height()))
                        .background(KNOB));
            });
    });
}

}  // namespace orv::ui::window::demo
