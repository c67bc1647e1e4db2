#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/input/Clipboard.hpp"
#include "ui/input/TextInputService.hpp"

namespace orv::ui::test {

// The harness's clipboard: holds whatever bytes it was given (a test can put ill-formed text there).
class FakeClipboard final : public input::Clipboard {
  public:
    std::optional<std::string> text() override { return contents; }
    void setText(const std::string& text) override { contents = text; }
    std::optional<std::string> contents;
};

// The harness's text input: records whether input runs and every caret rectangle reported.
class FakeTextInputService final : public input::TextInputService {
  public:
    void startInput() override {
        active = true;
        ++starts;
    }
    void stopInput() override {
        active = false;
        ++stops;
    }
    void setCaretRect(const unit::IntRect& rect) override { caretRects.push_back(rect); }

    bool active = false;
    int starts = 0;
    int stops = 0;
    std::vector<unit::IntRect> caretRects;
};

}  // namespace orv::ui::test
