#pragma once

#include <optional>
#include <string>

#include "ui/runtime/CompositionLocal.hpp"

namespace orv::ui::input {

// The system clipboard's text. What comes out is whatever another program put there: callers check it (it need
// not be valid UTF-8). Thread affinity: the main thread.
class Clipboard {
  public:
    virtual ~Clipboard() = default;
    // The clipboard's text; none when it holds no text.
    virtual std::optional<std::string> text() = 0;
    virtual void setText(const std::string& text) = 0;
};

// The window's clipboard; none (copy and paste do nothing) where the content has no window.
inline const runtime::CompositionLocal<Clipboard*> LocalClipboard =
    runtime::staticCompositionLocalOf<Clipboard*>([] { return static_cast<Clipboard*>(nullptr); });

}  // namespace orv::ui::input
