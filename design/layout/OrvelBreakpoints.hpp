#pragma once

#include "ui/unit/Units.hpp"

namespace orv::design::layout {

// The widths and heights every screen picks its arrangement by. "At least" a breakpoint includes equality.
struct OrvelBreakpoints {
    // From this width up, screens use their wide arrangement (two panes or side-by-side parts).
    static constexpr ui::unit::Dp mediumMinWidth{600.f};
    // The widest a single screen is laid out.
    static constexpr ui::unit::Dp contentMaxWidth{960.f};
    // List and detail side by side from this width and this height up.
    static constexpr ui::unit::Dp listDetailMinWidth{840.f};
    static constexpr ui::unit::Dp listDetailMinHeight{480.f};
    // The widest the whole app frame is laid out.
    static constexpr ui::unit::Dp appMaxWidth{1440.f};
    static constexpr float listPaneFraction = 0.36f;
    static constexpr ui::unit::Dp listPaneMinWidth{340.f};
    static constexpr ui::unit::Dp listPaneMaxWidth{440.f};

    // The list pane of the list-detail layout in `width`: its fraction, kept within the pane's minimum and
    // maximum; an unknown (NaN) width gives the maximum.
    static ui::unit::Dp listPaneWidth(ui::unit::Dp width);
};

}  // namespace orv::design::layout
