#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "ui/graphics/Color.hpp"
#include "ui/input/PointerEvent.hpp"
#include "ui/layout/DrawScope.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/unit/Units.hpp"

namespace orv::design::component {

// A one-colour pixel picture written as text rows, top to bottom: "#" is a lit pixel, anything else empty. Rows may
// differ in length (a short row is empty to its right); width is the longest row in UTF-16 units. Icons are
// compared by identity: the built-in ones are shared instances. Immutable; any thread.
class PixelIcon {
  public:
    // Throws std::invalid_argument("A PixelIcon needs at least one pixel") when there are no rows or all are empty.
    PixelIcon(std::initializer_list<std::string> rows);
    explicit PixelIcon(std::vector<std::string> rows);
    PixelIcon(const PixelIcon&) = delete;
    PixelIcon& operator=(const PixelIcon&) = delete;

    const std::vector<std::string>& rows() const { return rows_; }
    int width() const { return width_; }
    int height() const { return static_cast<int>(rows_.size()); }

  private:
    std::vector<std::string> rows_;
    int width_ = 0;
};

// The 28 built-in icons, made once on first use. All are 12 x 12 but Cursor (8 x 8); Previous is Next mirrored.
struct PixelIcons {
    static const PixelIcon& Play();
    static const PixelIcon& Pause();
    static const PixelIcon& Stop();
    static const PixelIcon& Next();
    static const PixelIcon& Previous();
    static const PixelIcon& Repeat();
    static const PixelIcon& RepeatOne();
    static const PixelIcon& Back();
    static const PixelIcon& Note();
    static const PixelIcon& Gear();
    static const PixelIcon& Plus();
    static const PixelIcon& Minus();
    static const PixelIcon& Heart();
    static const PixelIcon& HeartOutline();
    static const PixelIcon& Shuffle();
    static const PixelIcon& Search();
    static const PixelIcon& Close();
    static const PixelIcon& Grid();
    static const PixelIcon& Info();
    static const PixelIcon& Gamepad();
    static const PixelIcon& Folder();
    static const PixelIcon& Check();
    static const PixelIcon& Warning();
    static const PixelIcon& More();
    static const PixelIcon& Reorder();
    static const PixelIcon& List();
    static const PixelIcon& Speaker();
    static const PixelIcon& Cursor();
};

// Paints the icon's lit pixels into the rectangle at `topLeft` of `size` (pixels of the scope; fractions are
// floored): each icon pixel is a square of the largest whole number of pixels (at least 1) with which the icon
// fits, centred with the leftover halves floored; one filled rectangle per run of lit pixels. Nothing is clipped:
// an icon larger than the rectangle overflows it equally on both sides.
void drawPixelIcon(ui::layout::DrawScope& scope, const PixelIcon& icon, ui::graphics::Color color,
                   ui::input::Offset topLeft, ui::input::Offset size);

// The icon drawn into a `size` square after `modifier`, in `tint` (default the theme's text colour). With a
// description the square is an image with that description; without one it is decoration and says nothing.
// Composable.
struct PixelIconImageOptions {
    ui::layout::Modifier modifier{};
    std::optional<ui::graphics::Color> tint{};
    ui::unit::Dp size{24.f};
};
void PixelIconImage(const PixelIcon& icon, const std::optional<std::string>& contentDescription,
                    const PixelIconImageOptions& options = {},
                    const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::design::component
