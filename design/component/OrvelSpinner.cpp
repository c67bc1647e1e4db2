#include "design/component/OrvelSpinner.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <tuple>

#include "design/theme/OrveltideTheme.hpp"
#include "platform/concurrent/Delay.hpp"
#include "platform/concurrent/Task.hpp"
#include "ui/foundation/Canvas.hpp"
#include "ui/layout/Box.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/runtime/FrameClock.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/semantics/GroupsAndProgress.hpp"

namespace orv::design::component {

namespace {

using theme::OrvelColors;
using ui::layout::Modifier;
using ui::runtime::MutableState;

constexpr int GRID = 16;

std::vector<RingCell> buildRing() {
    std::vector<RingCell> ring;
    for (int row = 0; row < GRID; ++row) {
        for (int column = 0; column < GRID; ++column) {
            const double dx = column + 0.5 - GRID / 2;
            const double dy = row + 0.5 - GRID / 2;
            const double distance = std::sqrt(dx * dx + dy * dy);
            if (distance < 6.0 || distance >= 8.0)
                continue;
            double phase = std::atan2(dx, -dy) / (2.0 * std::numbers::pi);
            if (phase < 0.0)
                phase += 1.0;
            ring.push_back({column, row, static_cast<float>(phase)});
        }
    }
    return ring;
}

// Rounds a / 2 towards minus infinity, so a grid wider than its canvas reaches out equally on both sides with the
// odd pixel after it.
int halfRoundedDown(int a) {
    return a >= 0 ? a / 2 : -((-a + 1) / 2);
}

void drawRing(ui::layout::DrawScope& scope, int step, const OrvelColors& colors) {
    const ui::unit::IntSize size = scope.size();
    const int cell = std::max(1, std::min(size.width, size.height) / GRID);
    const int left = halfRoundedDown(size.width - GRID * cell);
    const int top = halfRoundedDown(size.height - GRID * cell);
    const float head = static_cast<float>(step) / GRID;
    for (const RingCell& c : spinnerRing()) {
        float lag = head - c.phase + 1.f;
        lag -= std::floor(lag);
        const int x = left + cell * c.column;
        const int y = top + cell * c.row;
        scope.drawRect(lag < 0.25f ? colors.accent : colors.textDim, {x, y, x + cell, y + cell});
    }
}

// Sets the step from the frame clock: a wait of one step, then the next frame's time since the first frame, so a
// late frame jumps ahead rather than slowing the turn down.
platform::concurrent::Task<void> driveSteps(MutableState<int> step, std::shared_ptr<ui::runtime::FrameClock> clock) {
    const int64_t start = co_await clock->nextFrame();
    for (;;) {
        co_await platform::concurrent::delay(SPINNER_STEP_MS);
        const int64_t now = co_await clock->nextFrame();
        step.setValue(static_cast<int>((now - start) / SPINNER_STEP_MS % SPINNER_STEPS));
    }
}

// The step of a spinner while it stays in the composition; its one writer is the effect started here.
MutableState<int> rememberSpinnerStep() {
    auto& step = ui::runtime::remember([] { return MutableState<int>(0); });
    ui::runtime::LaunchedEffect(step, driveSteps(step, ui::runtime::currentComposer().frameClock()));
    return step;
}

}  // namespace

const std::vector<RingCell>& spinnerRing() {
    static const std::vector<RingCell> ring = buildRing();
    return ring;
}

void OrvelSpinner(const std::optional<std::string>& label, const Modifier& modifier, ui::unit::Dp size,
                  const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const OrvelColors colors = theme::OrvelTheme::colors();
        MutableState<int> step = rememberSpinnerStep();
        Modifier chain = modifier.size(size).then(ui::semantics::progressSemantics());
        if (label) {
            chain = chain.semantics(
                [label = *label](ui::layout::SemanticsConfiguration& c) { c.contentDescription = label; });
        }
        // The step is read here only, so a new step redraws the ring and recomposes nothing.
        ui::foundation::Canvas(chain,
                               [step, colors](ui::layout::DrawScope& scope) { drawRing(scope, step.value(), colors); });
    });
}

void OrvelLoading(const std::optional<std::string>& label, const Modifier& modifier, const ui::runtime::Site& site) {
    ui::layout::Box(
        modifier.fillMaxSize(), {.contentAlignment = ui::layout::Alignment::CENTER}, [&] { OrvelSpinner(label); },
        site);
}

}  // namespace orv::design::component
