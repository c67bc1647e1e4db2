#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ui/graphics/Color.hpp"
#include "ui/graphics/ImageBitmap.hpp"
#include "ui/unit/Geometry.hpp"

namespace orv::ui::graphics {

// How drawImage samples: the nearest source pixel, a bilinear blend of the four around the target pixel's centre,
// or the average of every source pixel under the target pixel, each weighted by how much of it is covered (for
// shrinking: a bilinear blend of four pixels aliases once a target pixel covers many more).
enum class FilterQuality { NEAREST, BILINEAR, AREA };

// An 8-bit coverage mask owned elsewhere (glyphs, shapes): 0 (nothing) to 255 (fully covered), `width` * `height`
// bytes, rows top to bottom without padding.
struct AlphaMaskView {
    int width = 0;
    int height = 0;
    std::span<const uint8_t> coverage{};
};

// Software drawing into an RGBA8 image: integer rectangles, a clip stack, translation and an alpha multiplier,
// saved and restored together. Colours blend source-over. Drawing outside the clip or the image is dropped.
// Thread affinity: one thread at a time.
class Canvas {
  public:
    Canvas(int width, int height);

    const ImageBitmap& image() const { return image_; }
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }

    void clear(Color color);
    // Sets the pixels of `area` (image pixels, clipped to the image) to `color`, without blending.
    void clear(Color color, unit::IntRect area);
    void save();
    // Throws StateError without a matching save().
    void restore();
    void translate(int dx, int dy);
    // Narrows the clip to `rect` in the current coordinates.
    void clipRect(unit::IntRect rect);
    // Multiplies the alpha of everything drawn until the matching restore() (0..1).
    void multiplyAlpha(float factor);
    float alpha() const { return state_.alpha; }
    // The current clip in image pixels.
    unit::IntRect clipBounds() const { return state_.clip; }
    unit::IntOffset translation() const { return state_.origin; }

    void fillRect(unit::IntRect rect, Color color);
    // Draws `src` (pixels of `image`) scaled into `dst`.
    void drawImage(const ImageBitmap& image, unit::IntRect src, unit::IntRect dst, FilterQuality filter);
    // Paints `color` through `mask` with the mask's top-left at (x, y): each pixel gets the colour with its alpha
    // scaled by the coverage (and the canvas alpha). Throws std::invalid_argument when the mask's bytes are
    // fewer than width * height or a dimension is negative.
    void drawMask(const AlphaMaskView& mask, int x, int y, Color color);

  private:
    struct State {
        unit::IntOffset origin;
        unit::IntRect clip;
        float alpha = 1.f;
    };
    void blend(int x, int y, Color c);

    ImageBitmap image_;
    State state_;
    std::vector<State> saved_;
};

}  // namespace orv::ui::graphics
