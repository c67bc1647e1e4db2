// TextServices: owns the measurer and rasterizer over one shared font collection. The rasterizer's glyph cache is
// keyed by face address, so rasterizer() starts a fresh one whenever the collection's generation moved on since
// the cache was last used (a replaced face may reuse a freed address).
#include "ui/foundation/TextServices.hpp"

#include <stdexcept>

namespace orv::ui::foundation {

namespace {
std::shared_ptr<text::FontCollection> required(std::shared_ptr<text::FontCollection> fonts) {
    if (!fonts)
        throw std::invalid_argument("Text services need a font collection");
    return fonts;
}
}  // namespace

TextServices::TextServices(std::shared_ptr<text::FontCollection> fonts, std::size_t layoutCacheCapacity)
    : fonts_(required(std::move(fonts))),
      measurer_(*fonts_, layoutCacheCapacity),
      rasterizedGeneration_(fonts_->generation()) {}

text::TextRasterizer& TextServices::rasterizer() {
    if (fonts_->generation() != rasterizedGeneration_) {
        rasterizer_ = text::TextRasterizer();
        rasterizedGeneration_ = fonts_->generation();
    }
    return rasterizer_;
}

}  // namespace orv::ui::foundation
