#include "design/layout/WindowFold.hpp"

namespace orv::design::layout {

std::optional<FoldCrossing> foldCrossing(const std::optional<WindowFold>& fold, ui::unit::IntRect box) {
    if (!fold || !fold->isSeparating || box.isEmpty())
        return std::nullopt;
    const FoldRect& f = fold->bounds;
    const auto left = static_cast<float>(box.left), top = static_cast<float>(box.top);
    const auto right = static_cast<float>(box.right), bottom = static_cast<float>(box.bottom);
    float start, end, size;
    if (fold->isVertical) {
        if (!(f.top < bottom && f.bottom > top))
            return std::nullopt;
        start = f.left - left, end = f.right - left, size = right - left;
    } else {
        if (!(f.left < right && f.right > left))
            return std::nullopt;
        start = f.top - top, end = f.bottom - top, size = bottom - top;
    }
    if (start >= size * 0.25f && size - end >= size * 0.25f)
        return FoldCrossing{start, end, fold->isVertical};
    return std::nullopt;
}

}  // namespace orv::design::layout
