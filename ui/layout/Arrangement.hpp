#pragma once

#include <span>
#include <vector>

#include "ui/layout/Alignment.hpp"
#include "ui/unit/Units.hpp"

namespace orv::ui::layout {

// How a Row or Column spreads its children along its main axis. `spacing` (spacedBy) is a gap between
// neighbours; the group is then placed by `alignmentBias` (-1 start, 0 centre, 1 end).
struct Arrangement {
    enum class Kind { START, END, CENTER, SPACE_BETWEEN, SPACE_AROUND, SPACE_EVENLY, SPACED_BY };
    Kind kind = Kind::START;
    unit::Dp spacing{};
    float alignmentBias = -1.f;
    bool operator==(const Arrangement&) const = default;

    static Arrangement start() { return {Kind::START}; }
    static Arrangement top() { return {Kind::START}; }
    static Arrangement end() { return {Kind::END}; }
    static Arrangement bottom() { return {Kind::END}; }
    static Arrangement center() { return {Kind::CENTER}; }
    static Arrangement spaceBetween() { return {Kind::SPACE_BETWEEN}; }
    static Arrangement spaceAround() { return {Kind::SPACE_AROUND}; }
    static Arrangement spaceEvenly() { return {Kind::SPACE_EVENLY}; }
    static Arrangement spacedBy(unit::Dp space, float bias = -1.f) { return {Kind::SPACED_BY, space, bias}; }

    // The gap between neighbours that is always kept (spacedBy), in pixels.
    int spacingPx(const unit::Density& density) const;
    // Positions (main-axis offsets) of children of `sizes` in `totalSize`.
    std::vector<int> arrange(int totalSize, std::span<const int> sizes, const unit::Density& density) const;
};

}  // namespace orv::ui::layout
