#pragma once

#include <vector>

#include "ui/input/HapticFeedback.hpp"

namespace orv::ui::test {

// The harness's haptic feedback: records every call, in order.
class RecordingHapticFeedback final : public input::HapticFeedback {
  public:
    void performHapticFeedback(input::HapticFeedbackType type) override { performed_.push_back(type); }
    const std::vector<input::HapticFeedbackType>& performed() const { return performed_; }

  private:
    std::vector<input::HapticFeedbackType> performed_;
};

}  // namespace orv::ui::test
