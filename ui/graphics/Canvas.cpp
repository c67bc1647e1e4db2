// Canvas: state_ is the current origin, clip (in image pixels) and alpha. save() pushes a copy on saved_,
// restore() pops it back; translate/clipRect/multiplyAlpha change state_ only. The image is only written by drawing.
#include "ui/graphics/Canvas.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/errors/StateError.hpp"

namespace orv::ui::graphics {

// The clip starts as the whole image and clipRect() can only shrink it, so it never reaches
// outside the image. The drawing methods rely on this: they index pixels inside the clip without
// further bounds checks.
Canvas::Canvas(int width, int height) : image_(width, height) {
    state_.clip = {0, 0, width, height};
}

namespace {
// Writes `count` pixels of one colour from `at` (RGBA8 bytes).
void fillPixels(uint8_t* at, size_t count, Color c) {
    // The bytes are copied into the word in memory order, so the result is R, G, B, A whatever the
    // byte order of the machine.
    const uint8_t pixel[4] = {c.red(), c.green(), c.blue(), c.alpha()};
    uint32_t word;
    std::memcpy(&word, pixel, 4);
    for (size_t i = 0; i < count; ++i)
        std::memcpy(at + i * 4, &word, 4);
}
}  // namespace

// Overwrites every pixel, alpha included, without blending. Origin, clip and alpha of the current
// state play no part.
void Canvas::clear(Color color) {
    fillPixels(image_.rgba().data(), image_.rgba().size() / 4, color);
}

// The area is in image pixels: it is neither moved by the origin nor cut by the clip, only limited
// to the image.
void Canvas::clear(Color color, unit::IntRect area) {
    unit::IntRect r = area.intersect({0, 0, width(), height()});
    if (r.isEmpty())
        return;
    for (int y = r.top; y < r.bottom; ++y) {
        fillPixels(&image_.rgba()[(static_cast<size_t>(y) * image_.width() + r.left) * 4], r.width(), color);
    }
}

void Canvas::save() {
    saved_.push_back(state_);
}

void Canvas::restore() {
    if (saved_.empty())
        throw platform::errors::StateError("Canvas restore without a matching save");
    state_ = saved_.back();
    saved_.pop_back();
}

// Offsets add up until restore(). The clip already set stays where it is, since it is kept in
// image pixels.
void Canvas::translate(int dx, int dy) {
    state_.origin = state_.origin + unit::IntOffset{dx, dy};
}

// The rectangle is given relative to the current origin. With the origin at (2, 1), {0, 0, 4, 4}
// becomes {2, 1, 6, 5} before it is intersected with the clip.
void Canvas::clipRect(unit::IntRect rect) {
    state_.clip = state_.clip.intersect(rect.translate(state_.origin.x, state_.origin.y));
}

// Nested factors multiply, so 0.5 inside 0.5 draws at 0.25. The clamp means a nested factor can
// never make drawing more opaque than its surroundings.
void Canvas::multiplyAlpha(float factor) {
    state_.alpha *= std::clamp(factor, 0.f, 1.f);
}

// Takes image pixels and checks no bounds, so callers must stay inside the clip. The state's alpha
// is not applied here either; callers fold it into the colour first.
void Canvas::blend(int x, int y, Color c) {
    uint8_t* p = &image_.rgba()[(static_cast<size_t>(y) * image_.width() + x) * 4];
    unsigned sa = c.alpha();
    if (sa == 255) {
        p[0] = c.red();
        p[1] = c.green();
        p[2] = c.blue();
        p[3] = 255;
        return;
    }
    // Besides saving work, this keeps outA255 above zero: a transparent source over a transparent
    // pixel would otherwise divide by zero below.
    if (sa == 0)
        return;
    // Straight-alpha source-over: outA = sa + da (1 - sa); outC = (sc sa + dc da (1 - sa)) / outA.
    unsigned da = p[3];
    unsigned dw = da * (255 - sa);  // scaled by 255
    // Alpha scaled by 255, to stay in whole numbers. White at alpha 128 over opaque black: dw =
    // 255 * 127 = 32385, outA255 = 32640 + 32385 = 65025, each channel becomes 128 and the alpha
    // stays 255.
    unsigned outA255 = sa * 255 + dw;
    auto channel = [&](unsigned sc, unsigned dc) {
        return static_cast<uint8_t>((sc * sa * 255 + dc * dw + outA255 / 2) / outA255);
    };
    p[0] = channel(c.red(), p[0]);
    p[1] = channel(c.green(), p[1]);
    p[2] = channel(c.blue(), p[2]);
    p[3] = static_cast<uint8_t>((outA255 + 127) / 255);
}

void Canvas::fillRect(unit::IntRect rect, Color color) {
    if (state_.alpha < 1.f)
        color = color.withAlphaFactor(state_.alpha);
    if (color.alpha() == 0)
        return;
    unit::IntRect r = rect.translate(state_.origin.x, state_.origin.y).intersect(state_.clip);
    if (r.isEmpty())
        return;
    if (color.alpha() == 255) {
        for (int y = r.top; y < r.bottom; ++y) {
            fillPixels(&image_.rgba()[(static_cast<size_t>(y) * image_.width() + r.left) * 4], r.width(), color);
        }
        return;
    }
    // A translucent fill mostly lies over runs of one colour (a scrim over a background): the blend of a pixel
    // equal to the one before is the result before, which saves three divisions a pixel.
    uint32_t lastBelow = 0;
    uint32_t lastResult = 0;
    // Zero is also the value of a real, fully transparent pixel. Without this flag such a first
    // pixel would match lastBelow and be given a result that was never computed.
    bool remembered = false;
    for (int y = r.top; y < r.bottom; ++y) {
        uint8_t* row = &image_.rgba()[(static_cast<size_t>(y) * image_.width()) * 4];
        for (int x = r.left; x < r.right; ++x) {
            uint8_t* at = row + static_cast<size_t>(x) * 4;
            uint32_t below;
            std::memcpy(&below, at, 4);
            if (remembered && below == lastBelow) {
                std::memcpy(at, &lastResult, 4);
                continue;
            }
            blend(x, y, color);
            lastBelow = below;
            std::memcpy(&lastResult, at, 4);
            remembered = true;
        }
    }
}

namespace {

// A weighted sum of colours, premultiplied so that transparent neighbours do not darken edges.
struct Blend {
    double acc[4] = {0, 0, 0, 0};
    // Half opaque red and half transparent gives acc = {127.5, 0, 0, 0.5}; dividing by the summed
    // alpha brings back red 255, and the alpha comes out as 128.
    void add(Color k, double w) {
        double a = k.alpha() / 255.0 * w;
        acc[0] += k.red() * a;
        acc[1] += k.green() * a;
        acc[2] += k.blue() * a;
        acc[3] += a;
    }
    // The average over `totalWeight`; false when nothing opaque was added.
    bool result(double totalWeight, Color& out) const {
        if (acc[3] <= 0)
            return false;
        auto ch = [&](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v / acc[3]), 0l, 255l)); };
        out = Color::rgba(ch(acc[0]), ch(acc[1]), ch(acc[2]),
                          static_cast<uint8_t>(std::clamp(std::lround(acc[3] / totalWeight * 255), 0l, 255l)));
        return true;
    }
};

}  // namespace

void Canvas::drawImage(const ImageBitmap& img, unit::IntRect src, unit::IntRect dst, FilterQuality filter) {
    src = src.intersect({0, 0, img.width(), img.height()});
    // An empty dst must leave here, as its width and height are divisors below. The scale uses src
    // after cropping, so what remains of src is spread over all of dst.
    if (src.isEmpty() || dst.isEmpty())
        return;
    // Kept unclipped because sampling positions are measured from its corner; clipping hides
    // pixels but does not shift or rescale the picture.
    unit::IntRect target = dst.translate(state_.origin.x, state_.origin.y);
    unit::IntRect r = target.intersect(state_.clip);
    double sx = static_cast<double>(src.width()) / dst.width();
    double sy = static_cast<double>(src.height()) / dst.height();
    // Clamping repeats the border pixels of src, so filters that reach past its edge do not pick
    // up neighbours outside the requested part.
    auto fetch = [&](int x, int y) {
        return img.pixel(std::clamp(x, src.left, src.right - 1), std::clamp(y, src.top, src.bottom - 1));
    };
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            // Sample at the centre of the destination pixel.
            double u = src.left + (x - target.left + 0.5) * sx;
            double v = src.top + (y - target.top + 0.5) * sy;
            Color c;
            if (filter == FilterQuality::NEAREST) {
                c = fetch(static_cast<int>(std::floor(u)), static_cast<int>(std::floor(v)));
            } else if (filter == FilterQuality::BILINEAR) {
                // Pixel centres lie at .5, hence the shift. Enlarging 2 pixels to 4, destination
                // pixel 1 has u = 0.75 and fu = 0.25, so it takes 75% of source pixel 0 and 25% of
                // pixel 1.
                double fu = u - 0.5, fv = v - 0.5;
                int x0 = static_cast<int>(std::floor(fu)), y0 = static_cast<int>(std::floor(fv));
                double tx = fu - x0, ty = fv - y0;
                Blend sum;
                sum.add(fetch(x0, y0), (1 - tx) * (1 - ty));
                sum.add(fetch(x0 + 1, y0), tx * (1 - ty));
                sum.add(fetch(x0, y0 + 1), (1 - tx) * ty);
                sum.add(fetch(x0 + 1, y0 + 1), tx * ty);
                if (!sum.result(1.0, c))
                    continue;
            } else {
                // The target pixel's footprint in the source: [u0, u1) x [v0, v1).
                double u0 = u - 0.5 * sx, u1 = u + 0.5 * sx, v0 = v - 0.5 * sy, v1 = v + 0.5 * sy;
                Blend sum;
                // Each source pixel counts by the area it shares with the footprint. Shrinking 3
                // pixels to 2, destination pixel 0 covers [0, 1.5): pixel 0 weighs 1 and pixel 1
                // weighs 0.5.
                for (int j = static_cast<int>(std::floor(v0)); j < v1; ++j) {
                    double wy = std::min(v1, j + 1.0) - std::max(v0, static_cast<double>(j));
                    for (int i = static_cast<int>(std::floor(u0)); i < u1; ++i) {
                        double wx = std::min(u1, i + 1.0) - std::max(u0, static_cast<double>(i));
                        if (wx > 0 && wy > 0)
                            sum.add(fetch(i, j), wx * wy);
                    }
                }
                // The weights add up to the footprint's area, so that is the divisor for alpha. A
                // wholly transparent footprint leaves the destination untouched.
                if (!sum.result(sx * sy, c))
                    continue;
            }
            if (state_.alpha < 1.f)
                c = c.withAlphaFactor(state_.alpha);
            blend(x, y, c);
        }
    }
}

void Canvas::drawMask(const AlphaMaskView& mask, int x, int y, Color color) {
    // Negative sizes are tested first, because cast to size_t they would wrap to huge values. Rows
    // are packed, one coverage byte per pixel.
    if (mask.width < 0 || mask.height < 0 ||
        mask.coverage.size() < static_cast<size_t>(mask.width) * static_cast<size_t>(mask.height))
        throw std::invalid_argument("Mask holds fewer bytes than its dimensions");
    if (state_.alpha < 1.f)
        color = color.withAlphaFactor(state_.alpha);
    if (color.alpha() == 0)
        return;
    unit::IntRect target = unit::IntRect::of({x + state_.origin.x, y + state_.origin.y}, {mask.width, mask.height});
    unit::IntRect r = target.intersect(state_.clip);
    if (r.isEmpty())
        return;
    const unsigned alpha = color.alpha();
    const uint8_t opaque[4] = {color.red(), color.green(), color.blue(), 255};
    // px and py are image pixels and out must be the start of row py. Alpha 128 at coverage 128
    // gives (16384 + 127) / 255 = 64.
    auto plot = [&](uint8_t* out, int px, int py, unsigned coverage) {
        if (coverage == 0)
            return;
        if (coverage == 255 && alpha == 255) {
            std::memcpy(out + static_cast<size_t>(px) * 4, opaque, 4);
            return;
        }
        // (alpha * coverage) / 255, rounded; a full coverage keeps the colour's own alpha exactly.
        const unsigned a = coverage == 255 ? alpha : (alpha * coverage + 127) / 255;
        blend(px, py, Color((color.argb & 0x00FFFFFFu) | (a << 24)));
    };
    for (int py = r.top; py < r.bottom; ++py) {
        // The row starts at the mask's own left edge, not the clipped one, so columns are always
        // px - target.left.
        const uint8_t* row = &mask.coverage[static_cast<size_t>(py - target.top) * mask.width];
        uint8_t* out = &image_.rgba()[static_cast<size_t>(py) * image_.width() * 4];
        int px = r.left;
        // Text masks are mostly empty: eight uncovered pixels are passed over at once.
        for (; px + 8 <= r.right; px += 8) {
            uint64_t eight;
            // The eight bytes stay within this row, since px + 8 does not pass r.right. Copying
            // them avoids an unaligned read.
            std::memcpy(&eight, row + (px - target.left), sizeof eight);
            if (eight == 0)
                continue;
            for (int k = 0; k < 8; ++k)
                plot(out, px + k, py, row[px + k - target.left]);
        }
        // Finishes the fewer than eight pixels left over: a 19-pixel span takes two groups and
        // then three single pixels.
        for (; px < r.right; ++px)
            plot(out, px, py, row[px - target.left]);
    }
}

}  // namespace orv::ui::graphics
