#pragma once

#include <memory>
#include <string>
#include <vector>

#include "design/theme/OrvelFontStyle.hpp"
#include "platform/concurrent/Dispatcher.hpp"
#include "platform/concurrent/Task.hpp"
#include "ui/foundation/BasicText.hpp"
#include "ui/foundation/TextServices.hpp"
#include "ui/resources/ResourceLookup.hpp"
#include "ui/unit/Units.hpp"

namespace orv::design::theme {

// One text as a screen will draw it in a font style: OrvelText's way, the style's face over `textStyle`.
struct FontStylePreview {
    const OrvelFontStyle* style = &OrvelFontStyle::Classic();
    std::string text{};
    ui::foundation::TextStyle textStyle{};
    int maxLines = 1;

    bool operator==(const FontStylePreview&) const = default;
};

// Readies what the first screen showing many font styles at once would otherwise do in one frame: reads each
// preview style's font file on `io` (tens of megabytes together), then, on the dispatcher it runs on (the fonts'
// thread), adds the faces not loaded yet to the services' fonts and lays out and rasterizes each preview at
// `density`, so the layout and glyph caches hold what that screen draws. One face or one preview per turn of the
// loop (a 1 ms delay between them), so input waiting in between comes first. It invalidates nothing and draws
// nothing; a font that cannot be read or is no font is skipped (the lookup logs why), as the screen would.
platform::concurrent::Task<void> warmFontStyles(std::shared_ptr<ui::foundation::TextServices> services,
                                                std::shared_ptr<const ui::resources::ResourceLookup> lookup,
                                                ui::resources::ResourceEnvironment environment,
                                                std::vector<FontStylePreview> previews, ui::unit::Density density,
                                                platform::concurrent::DispatcherPtr io);

}  // namespace orv::design::theme
