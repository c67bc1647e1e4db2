#pragma once

#include "ui/unit/Geometry.hpp"

namespace orv::ui::input {

// The platform's text input (the keyboard's text and the input methods' compositions) for the focused text field:
// started while a field has the focus and stopped otherwise; the caret rectangle (scene pixels) tells an input
// method where to show its candidates. Thread affinity: the main thread.
class TextInputService {
  public:
    virtual ~TextInputService() = default;
    virtual void startInput() = 0;
    virtual void stopInput() = 0;
    virtual void setCaretRect(const unit::IntRect& rect) = 0;
};

}  // namespace orv::ui::input
