#pragma once

#include <functional>

#include "ui/graphics/Color.hpp"
#include "ui/layout/Layout.hpp"

namespace orv::ui::overlay {

struct DialogProperties {
    bool dismissOnBackPress = true;
    bool dismissOnClickOutside = true;
    // Keeps the content at least 24 dp from each window edge; false lets it take the whole window.
    bool usePlatformDefaultWidth = true;
    graphics::Color scrimColor = graphics::Color::rgba(0, 0, 0, 153);
};

// A modal window above everything composed before it: the content centred on a scrim covering the window. Nothing
// below gets pointer events; a press outside the content is consumed and asks for dismissal when allowed; a back
// press is always taken (in the dialog layer) and asks for dismissal when allowed. The dialog shows while it is in
// the composition: `onDismissRequest` is where the caller removes it.
void Dialog(std::function<void()> onDismissRequest, const DialogProperties& properties, const layout::Content& content,
            const runtime::Site& site = runtime::Site::current());

}  // namespace orv::ui::overlay
