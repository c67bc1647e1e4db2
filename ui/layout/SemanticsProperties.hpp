#pragma once

#include <functional>
#include <string>

namespace orv::ui::layout {

// What kind of control a node is, for tests and assistive tools.
enum class Role { BUTTON, CHECKBOX, SWITCH, RADIO_BUTTON, TAB, IMAGE, DROPDOWN_LIST };

// How urgently a change of a live region's content is announced.
enum class LiveRegionMode { POLITE, ASSERTIVE };

// A progress control's value and range; `steps` > 0 makes it discrete (that many values between the ends).
// INDETERMINATE (an empty range at 0) marks progress whose amount is unknown (a spinner).
struct ProgressBarRangeInfo {
    float current = 0.f;
    float start = 0.f;
    float end = 1.f;
    int steps = 0;
    bool operator==(const ProgressBarRangeInfo&) const = default;
    bool isIndeterminate() const;
    static const ProgressBarRangeInfo INDETERMINATE;
};
inline constexpr ProgressBarRangeInfo ProgressBarRangeInfo::INDETERMINATE{0.f, 0.f, 0.f, 0};
inline bool ProgressBarRangeInfo::isIndeterminate() const {
    return *this == INDETERMINATE;
}

// Where a scrolling container is on one axis, in pixels: read when asked, so it is always current.
struct ScrollAxisRange {
    std::function<float()> value;
    std::function<float()> maxValue;
};

// An action a node offers beyond clicking, by its label; `action` returns whether it was performed.
struct CustomAccessibilityAction {
    std::string label;
    std::function<bool()> action;
};

}  // namespace orv::ui::layout
