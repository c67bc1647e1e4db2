#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/unit/Units.hpp"

namespace orv::design::component {

// One square of the spinner's ring on its 16 x 16 grid. `phase` is the angle of the cell's centre clockwise from
// twelve o'clock, as a fraction of a turn in [0, 1).
struct RingCell {
    int column = 0;
    int row = 0;
    float phase = 0.f;
    bool operator==(const RingCell&) const = default;
};

// The 96 cells of the ring, row by row from the top, each row left to right; built once for the process.
const std::vector<RingCell>& spinnerRing();

inline constexpr ui::unit::Dp SpinnerSize{48.f};
inline constexpr int SPINNER_STEPS = 16;
inline constexpr int64_t SPINNER_STEP_MS = 62;

// The busy indicator: a ring of pixel cells in which a lit quarter steps clockwise, one sixteenth of a turn every
// 62 ms. `label` is only read out by assistive tools, never drawn. Composable.
void OrvelSpinner(const std::optional<std::string>& label, const ui::layout::Modifier& modifier = {},
                  ui::unit::Dp size = SpinnerSize, const ui::runtime::Site& site = ui::runtime::Site::current());

// One spinner of the default size centred in all the space it is given. Composable.
void OrvelLoading(const std::optional<std::string>& label, const ui::layout::Modifier& modifier = {},
                  const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::design::component
