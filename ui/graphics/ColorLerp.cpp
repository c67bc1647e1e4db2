// Oklab interpolation. The sRGB transfer curve is the standard piecewise one; the two matrices are Oklab's (linear
// sRGB -> LMS -> cube roots -> Lab and back). Work is in double so that equal inputs give equal bytes everywhere.
#include "ui/graphics/ColorLerp.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orv::ui::graphics {

namespace {

struct Lab {
    double l, a, b;
};

double toLinear(uint8_t channel) {
    double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

uint8_t fromLinear(double linear) {
    double c = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return static_cast<uint8_t>(std::clamp(std::lround(c * 255.0), 0L, 255L));
}

Lab toOklab(Color color) {
    double r = toLinear(color.red()), g = toLinear(color.green()), b = toLinear(color.blue());
    double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

Color fromOklab(const Lab& lab, uint8_t alpha) {
    double l = lab.l + 0.3963377774 * lab.a + 0.2158037573 * lab.b;
    double m = lab.l - 0.1055613458 * lab.a - 0.0638541728 * lab.b;
    double s = lab.l - 0.0894841775 * lab.a - 1.2914855480 * lab.b;
    l = l * l * l;
    m = m * m * m;
    s = s * s * s;
    return Color::rgba(fromLinear(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
                       fromLinear(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
                       fromLinear(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s), alpha);
}

}  // namespace

Color lerp(Color start, Color stop, float t) {
    // The ends are exact (no round trip): a gradient's first and last band are its two colours.
    if (!(t > 0.f))
        return start;
    if (t >= 1.f)
        return stop;
    double f = t;
    Lab a = toOklab(start), b = toOklab(stop);
    Lab mixed{a.l + (b.l - a.l) * f, a.a + (b.a - a.a) * f, a.b + (b.b - a.b) * f};
    double alpha = start.alpha() + (stop.alpha() - start.alpha()) * f;
    return fromOklab(mixed, static_cast<uint8_t>(std::clamp(std::lround(alpha), 0L, 255L)));
}

}  // namespace orv::ui::graphics
