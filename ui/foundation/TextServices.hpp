#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ui/runtime/CompositionLocal.hpp"
#include "ui/text/FontCollection.hpp"
#include "ui/text/TextMeasurer.hpp"
#include "ui/text/TextRaster.hpp"

namespace orv::ui::foundation {

// The fonts text composables are set in, with the layout cache and the glyph cache over them. One per window.
// Thread affinity: the main thread (the fonts are FreeType's).
class TextServices {
  public:
    // Throws std::invalid_argument without a collection.
    explicit TextServices(std::shared_ptr<text::FontCollection> fonts, std::size_t layoutCacheCapacity = 512);
    TextServices(const TextServices&) = delete;
    TextServices& operator=(const TextServices&) = delete;

    text::FontCollection& fonts() { return *fonts_; }
    text::TextMeasurer& measurer() { return measurer_; }
    // The glyph cache; emptied when a font was added or replaced since the last call, so a bitmap of a replaced
    // face is never drawn for another.
    text::TextRasterizer& rasterizer();

  private:
    std::shared_ptr<text::FontCollection> fonts_;
    text::TextMeasurer measurer_;
    text::TextRasterizer rasterizer_;
    std::uint64_t rasterizedGeneration_ = 0;
};

// The text services of the content; BasicText throws StateError when none is provided.
inline const runtime::CompositionLocal<std::shared_ptr<TextServices>> LocalTextServices =
    runtime::compositionLocalWithError<std::shared_ptr<TextServices>>(
        "No text services are provided: text needs a LocalTextServices provider above it");

}  // namespace orv::ui::foundation
