#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/layout/DrawScope.hpp"

namespace orv::design::component {

// The seeded 10 x 10 badge of an item without a picture: three colours, mirrored left to right, a dark border
// round it. The same seed gives the same emblem everywhere. Immutable; any thread.
struct Emblem {
    // Three ARGB colours: the background and border, ordinary cells, highlighted cells.
    struct Palette {
        uint32_t dark;
        uint32_t main;
        uint32_t light;
        bool operator==(const Palette&) const = default;
    };

    // ARGB, row by row: row r, column c is cells[r * 10 + c].
    std::array<uint32_t, 100> cells{};

    bool operator==(const Emblem&) const = default;

    // The emblem of any text (empty and ill-formed UTF-8 included); never fails.
    static Emblem of(std::string_view seed);
    // FNV-1a over the seed's UTF-16 code units (each unit taken whole), 32 bits.
    static uint32_t seedHash(std::string_view seed);
    // The twelve palettes, in the order the generator picks from.
    static const std::vector<Palette>& palettes();
};

// Draws the emblem over the scope's whole area: the dark colour everywhere, then the other cells as squares of the
// largest whole number of pixels (at least 1) with which ten fit, centred with the leftover halves floored. Not
// clipped: an area under 10 px shows the middle of an emblem that overflows it.
void drawEmblem(ui::layout::DrawScope& scope, const Emblem& emblem);

}  // namespace orv::design::component
