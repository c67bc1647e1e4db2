#include "design/component/OrvelProgressBar.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "design/component/OrvelButton.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "ui/foundation/Canvas.hpp"
#include "ui/input/Clickable.hpp"
#include "ui/input/Focus.hpp"
#include "ui/input/HorizontalDragDetector.hpp"
#include "ui/input/KeyInput.hpp"
#include "ui/input/PointerInput.hpp"
#include "ui/input/TapGestureDetector.hpp"
#include "ui/layout/Box.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::design::component {

namespace {

using theme::OrvelColors;
using ui::layout::Modifier;
using ui::layout::SemanticsConfiguration;
using OnSeek = ui::runtime::MutableState<std::function<void(float)>>;

Modifier progressRange(float value) {
    return Modifier().semantics([value](SemanticsConfiguration& c) {
        c.progressBarRangeInfo = ui::layout::ProgressBarRangeInfo{value, 0.f, 1.f, 0};
    });
}

// The range of a progress read when the semantics are queried (not subscribed: they are no phase).
Modifier progressRange(ui::runtime::State<float> progress) {
    return Modifier().semantics([progress](SemanticsConfiguration& c) {
        c.progressBarRangeInfo = ui::layout::ProgressBarRangeInfo{clampProgress(progress.peek()), 0.f, 1.f, 0};
    });
}

// A gauge canvas keyed by what it draws: the same fraction in the same colours damages nothing.
void Gauge(const Modifier& modifier, const OrvelColors& colors, float fraction,
           const ui::runtime::Site& site = ui::runtime::Site::current()) {
    ui::foundation::Canvas(
        modifier, ui::runtime::AnyKey::of(std::make_pair(colors, fraction)),
        [colors, fraction](ui::layout::DrawScope& scope) { drawGauge(scope, colors, fraction); }, site);
}

// The pixels a gauge's fill covers: the line's thickness, and how many columns it fills (0 when none show).
struct GaugeFill {
    int line = 1;
    int columns = 0;
};

GaugeFill gaugeFill(ui::unit::IntSize size, const ui::unit::Density& density, float fraction) {
    const int line = std::max(1, density.roundToPx(GaugeLine));
    const int columns =
        ui::unit::roundHalfUp(clampProgress(fraction) * static_cast<float>(gaugeSteps(size.width, density)));
    return {line, columns >= 1 && size.height > 4 * line ? columns : 0};
}

// What a gauge drew last: its size and its fill.
struct DrawnGauge {
    ui::unit::IntSize size;
    ui::unit::Density density;
    GaugeFill fill;
};

// A gauge canvas keyed by its colours and the state it reads while drawing: a new value of the state redraws the
// columns between the fill's old end and its new one (none when it stays on its pixel).
void Gauge(const Modifier& modifier, const OrvelColors& colors, ui::runtime::State<float> progress,
           const ui::runtime::Site& site = ui::runtime::Site::current()) {
    const auto& drawn = ui::runtime::remember([] { return std::make_shared<std::optional<DrawnGauge>>(); });
    ui::foundation::Canvas(
        modifier, ui::runtime::AnyKey::of(std::make_pair(colors, progress)),
        [colors, progress, drawn](ui::layout::DrawScope& scope) {
            const float fraction = progress.value();
            drawGauge(scope, colors, fraction);
            *drawn = DrawnGauge{scope.size(), scope.density(), gaugeFill(scope.size(), scope.density(), fraction)};
        },
        [progress, drawn](ui::unit::IntSize size) -> std::optional<ui::unit::IntRect> {
            if (!*drawn || (*drawn)->size != size)
                return std::nullopt;
            const GaugeFill was = (*drawn)->fill, now = gaugeFill(size, (*drawn)->density, progress.peek());
            const int inset = 2 * now.line;
            return ui::unit::IntRect{inset + std::min(was.columns, now.columns), inset,
                                     inset + std::max(was.columns, now.columns), size.height - inset};
        },
        site);
}

// Where x lies across a touch area `width` pixels wide; an area without width picks the start.
float fractionAt(float x, int width) {
    return width > 0 ? clampProgress(x / static_cast<float>(width)) : 0.f;
}

// A tap or a drag seeks and gives the bar the focus, so that the arrows go on from there.
using Focused = std::weak_ptr<ui::input::FocusTarget>;

void focus(const Focused& target) {
    if (auto held = target.lock())
        held->requestFocus();
}

ui::input::GestureBlock tapHandler(OnSeek onSeek, Focused target) {
    return [onSeek, target](ui::input::PointerInputScope scope) {
        return ui::input::detectTapGestures(
            scope, ui::input::TapCallbacks{.onTap = [onSeek, target, scope](ui::input::Offset p) {
                focus(target);
                onSeek.peek()(fractionAt(p.x, scope.size().width));
            }});
    };
}

// The fraction follows the pointer's place (not the distance moved) and is reported once, at the release.
ui::input::GestureBlock dragHandler(OnSeek onSeek, Focused target) {
    return [onSeek, target](ui::input::PointerInputScope scope) {
        auto fraction = std::make_shared<float>(0.f);
        return ui::input::detectHorizontalDragGestures(
            scope, ui::input::HorizontalDragCallbacks{
                       .onDragStart = [fraction,
                                       scope](ui::input::Offset p) { *fraction = fractionAt(p.x, scope.size().width); },
                       .onHorizontalDrag =
                           [fraction, scope](const ui::input::PointerInputChange& change, float) {
                               *fraction = fractionAt(change.position.x, scope.size().width);
                           },
                       .onDragEnd =
                           [fraction, onSeek, target] {
                               focus(target);
                               onSeek.peek()(*fraction);
                           },
                       .onDragCancel = [] {}});
    };
}

// The last pick of a key and the progress shown when it was made: keys pressed faster than the position comes back
// step on from the pick, not again from the old place.
struct KeyPick {
    float shown = NAN;
    float picked = 0.f;
};

ui::layout::Modifier seekKeys(float shown, float keyStep, OnSeek onSeek, std::shared_ptr<KeyPick> last) {
    return ui::input::onKeyEvent([shown, keyStep, onSeek, last](const ui::input::KeyEvent& event) {
        using ui::input::Key;
        const auto& m = event.modifiers;
        if (m.ctrl || m.alt || m.meta || m.shift)
            return false;
        const float from = last->shown == shown ? last->picked : shown;
        float picked = 0.f;
        switch (event.key) {
            case Key::HOME:
                picked = 0.f;
                break;
            case Key::END:
                picked = 1.f;
                break;
            case Key::LEFT:
            case Key::RIGHT:
                if (keyStep <= 0.f)
                    return false;
                picked = clampProgress(from + (event.key == Key::LEFT ? -keyStep : keyStep));
                break;
            default:
                return false;
        }
        if (event.isDown()) {
            *last = {shown, picked};
            onSeek.peek()(picked);
        }
        return true;
    });
}

}  // namespace

float clampProgress(float progress) {
    if (std::isnan(progress))
        return 0.f;
    return std::clamp(progress, 0.f, 1.f);
}

int gaugeSteps(int width, const ui::unit::Density& density) {
    return std::max(0, width - 4 * std::max(1, density.roundToPx(GaugeLine)));
}

void drawGauge(ui::layout::DrawScope& scope, const OrvelColors& colors, float fraction) {
    const int w = scope.size().width;
    const int h = scope.size().height;
    const auto [line, fill] = gaugeFill(scope.size(), scope.density(), fraction);
    scope.drawRect(colors.border, {0, 0, w, line});
    scope.drawRect(colors.border, {0, h - line, w, h});
    scope.drawRect(colors.border, {0, 0, line, h});
    scope.drawRect(colors.border, {w - line, 0, w, h});
    if (fill >= 1)
        scope.drawRect(colors.accent, {2 * line, 2 * line, 2 * line + fill, h - 2 * line});
}

void OrvelProgressBar(float progress, const Modifier& modifier, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const OrvelColors colors = theme::OrvelTheme::colors();
        const float value = clampProgress(progress);
        Gauge(modifier.fillMaxWidth().height(GaugeHeight).then(progressRange(value)), colors, value);
    });
}

void OrvelProgressBar(ui::runtime::State<float> progress, const Modifier& modifier, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const OrvelColors colors = theme::OrvelTheme::colors();
        Gauge(modifier.fillMaxWidth().height(GaugeHeight).then(progressRange(progress)), colors, progress);
    });
}

void OrvelSeekBar(float progress, std::function<void(float)> onSeek, const Modifier& modifier, bool enabled,
                  float keyStep, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const OrvelColors colors = theme::OrvelTheme::colors();
        const float value = clampProgress(progress);
        // Handlers started earlier call the latest callback.
        OnSeek latest = ui::runtime::rememberUpdatedState(std::move(onSeek));
        const std::shared_ptr<ui::input::FocusTarget> target = ui::input::rememberFocusTarget();
        const auto& lastKey = ui::runtime::remember([] { return std::make_shared<KeyPick>(); });
        // Disabling it takes the focus away.
        Modifier area = modifier.fillMaxWidth()
                            .height(MinTouchSize)
                            .then(progressRange(value))
                            .then(ui::input::focusable(target, enabled, std::nullopt));
        if (enabled) {
            area = area.semantics([latest](SemanticsConfiguration& c) {
                           c.setProgress = [latest](float requested) {
                               if (std::isnan(requested))
                                   return false;
                               latest.peek()(clampProgress(requested));
                               return true;
                           };
                       })
                       .then(seekKeys(value, keyStep, latest, lastKey))
                       .then(ui::input::focusMark(target))
                       .then(ui::input::pointerInput(std::string("seek-tap"), tapHandler(latest, target)))
                       .then(ui::input::pointerInput(std::string("seek-drag"), dragHandler(latest, target)));
        }
        ui::layout::Box(area, {.contentAlignment = ui::layout::Alignment::CENTER},
                        [&] { Gauge(Modifier().fillMaxWidth().height(GaugeHeight), colors, value); });
    });
}

}  // namespace orv::design::component
