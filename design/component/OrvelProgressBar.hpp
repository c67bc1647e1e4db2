#pragma once

#include <functional>

#include "design/theme/OrvelColors.hpp"
#include "ui/layout/DrawScope.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/unit/Units.hpp"

namespace orv::design::component {

// The drawn gauge's height, and its unit: the outline's thickness and the gap between outline and fill.
inline constexpr ui::unit::Dp GaugeHeight{14.f};
inline constexpr ui::unit::Dp GaugeLine{2.f};

// A fraction as both bars show and report it: within 0..1, and 0 for a value that is not a number.
float clampProgress(float progress);

// How many pixels wide the bar of a gauge `width` pixels wide grows at most: the steps it can show.
int gaugeSteps(int width, const ui::unit::Density& density);

// The gauge over the whole scope: an outline in `border`, and inside it, one line's gap away, a bar in `accent`
// grown from the left to `fraction` of the inner width (none when under a pixel or when there is no room).
void drawGauge(ui::layout::DrawScope& scope, const theme::OrvelColors& colors, float fraction);

// Shows `progress` as a gauge as wide as it may be. Composable.
void OrvelProgressBar(float progress, const ui::layout::Modifier& modifier = {},
                      const ui::runtime::Site& site = ui::runtime::Site::current());
// As above for a progress that moves on its own: `progress` is read while drawing (and by the semantics when they
// are queried), so a new value composes and lays out nothing and draws again only the columns between the fill's
// old end and its new one (nothing while it stays on its pixel). Composable.
void OrvelProgressBar(ui::runtime::State<float> progress, const ui::layout::Modifier& modifier = {},
                      const ui::runtime::Site& site = ui::runtime::Site::current());

// The gauge in a touch-sized area that reports a picked fraction in 0..1 to `onSeek`: where a tap lands, or where
// a horizontal drag is released (nothing while it moves, nothing when it is cancelled); assistive tools may set
// a value too; a tap or a drag gives it the focus. The gauge shows `progress` only, so it moves when the caller
// passes the new position back.
// The keyboard reaches it too: while it has the focus (and its mark shows), Home picks 0 and End 1, and Left and
// Right pick `keyStep` less or more than the last pick of a key while `progress` has not moved since, else than
// `progress` (none when `keyStep` is 0). `enabled` false takes all input away and still shows and reports
// `progress`. Composable.
void OrvelSeekBar(float progress, std::function<void(float)> onSeek, const ui::layout::Modifier& modifier = {},
                  bool enabled = true, float keyStep = 0.f,
                  const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::design::component
