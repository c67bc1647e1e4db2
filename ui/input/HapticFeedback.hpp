#pragma once

#include "ui/runtime/CompositionLocal.hpp"

namespace orv::ui::input {

enum class HapticFeedbackType { LONG_PRESS };

// A short vibration that confirms a gesture (a row picked up for reordering). Main thread only.
class HapticFeedback {
  public:
    virtual ~HapticFeedback() = default;
    virtual void performHapticFeedback(HapticFeedbackType type) = 0;
};

// The desktop's: there is nothing to vibrate, so it does nothing.
class NoHapticFeedback final : public HapticFeedback {
  public:
    void performHapticFeedback(HapticFeedbackType) override {}
};

inline const runtime::CompositionLocal<HapticFeedback*> LocalHapticFeedback =
    runtime::compositionLocalWithError<HapticFeedback*>("No haptic feedback is provided to this composition");

}  // namespace orv::ui::input
