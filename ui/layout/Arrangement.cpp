/*
 * Places children along one axis, given their sizes and the total space. Most kinds turn the free
 * space into a start and a gap, while SPACED_BY keeps a fixed pixel gap and aligns the whole group
 * with alignOffset.
 */
#include "ui/layout/Arrangement.hpp"

#include <cmath>
#include <numeric>

namespace orv::ui::layout {

// Content larger than the space gets a negative offset unless the bias is -1: size 30 in 20 at
// bias 0 gives -5.
int alignOffset(int size, int space, float bias) {
    float centre = static_cast<float>(space - size) / 2.f;
    return unit::roundHalfUp(centre * (1.f + bias));
}

int Arrangement::spacingPx(const unit::Density& density) const {
    return kind == Kind::SPACED_BY ? std::max(0, density.roundToPx(spacing)) : 0;
}

std::vector<int> Arrangement::arrange(int totalSize, std::span<const int> sizes, const unit::Density& density) const {
    std::vector<int> out(sizes.size());
    if (sizes.empty())
        return out;
    long long consumed = std::accumulate(sizes.begin(), sizes.end(), 0ll);
    int n = static_cast<int>(sizes.size());
    auto placeFrom = [&](float start, float gap) {
        float at = start;
        // The running position stays a float and only the result is rounded, so errors don't add
        // up: three sizes of 10 with gap 3.33 land at 0, 13 and 27.
        for (size_t i = 0; i < sizes.size(); ++i) {
            out[i] = unit::roundHalfUp(at);
            at += static_cast<float>(sizes[i]) + gap;
        }
    };
    // Negative when the children overflow, which makes CENTER start before 0 and SPACE_BETWEEN
    // overlap them.
    float free = static_cast<float>(totalSize - consumed);
    switch (kind) {
        case Kind::START:
            placeFrom(0, 0);
            break;
        case Kind::END:
            placeFrom(free, 0);
            break;
        case Kind::CENTER:
            placeFrom(free / 2, 0);
            break;
        case Kind::SPACE_BETWEEN:
            // A single child has no gap to divide by and stays at 0.
            placeFrom(0, n > 1 ? free / static_cast<float>(n - 1) : 0);
            break;
        case Kind::SPACE_AROUND: {
            float gap = n > 0 ? free / static_cast<float>(n) : 0;
            placeFrom(gap / 2, gap);
            break;
        }
        case Kind::SPACE_EVENLY: {
            float gap = free / static_cast<float>(n + 1);
            placeFrom(gap, gap);
            break;
        }
        case Kind::SPACED_BY: {
            int gap = spacingPx(density);
            // There is no gap after the last child: two of 10 with gap 5 use 25, so in 45 at bias
            // 1 they start at 20 and 35.
            long long used = consumed + static_cast<long long>(gap) * (n - 1);
            int start = alignOffset(static_cast<int>(used), totalSize, alignmentBias);
            int at = start;
            for (size_t i = 0; i < sizes.size(); ++i) {
                out[i] = at;
                at += sizes[i] + gap;
            }
            break;
        }
    }
    return out;
}

}  // namespace orv::ui::layout
