#include "ui/layout/RowColumn.hpp"

#include <algorithm>
#include <cmath>

namespace orv::ui::layout {

using unit::Constraints;

namespace {

constexpr int INF = Constraints::INFINITE;

class RowColumnPolicy final : public MeasurePolicy {
  public:
    RowColumnPolicy(bool horizontal, Arrangement arrangement, float crossBias)
        : horizontal_(horizontal), arrangement_(arrangement), crossBias_(crossBias) {}

    MeasureResult measure(MeasureScope& s, std::span<Measurable* const> children, const Constraints& c) override {
        int mainMin = horizontal_ ? c.minWidth : c.minHeight;
        int mainMax = horizontal_ ? c.maxWidth : c.maxHeight;
        int crossMin = horizontal_ ? c.minHeight : c.minWidth;
        int crossMax = horizontal_ ? c.maxHeight : c.maxWidth;
        size_t n = children.size();
        long long spacing = arrangement_.spacingPx(s.density());
        long long totalSpacing = n > 1 ? spacing * static_cast<long long>(n - 1) : 0;
        std::vector<Placeable*> placed(n, nullptr);
        float totalWeight = 0;
        long long fixedSpace = 0;
        int crossSize = 0;
        auto build = [&](int mainLo, int mainHi) {
            return horizontal_ ? Constraints{mainLo, mainHi, 0, crossMax} : Constraints{0, crossMax, mainLo, mainHi};
        };
        auto mainOf = [&](const Placeable& p) { return horizontal_ ? p.width() : p.height(); };
        auto crossOf = [&](const Placeable& p) { return horizontal_ ? p.height() : p.width(); };
        for (size_t i = 0; i < n; ++i) {
            const ParentData& pd = children[i]->parentData();
            if (pd.weight) {
                totalWeight += *pd.weight;
                continue;
            }
            int remaining = mainMax == INF ? INF : static_cast<int>(std::max(0ll, mainMax - fixedSpace - totalSpacing));
            placed[i] = &children[i]->measure(build(0, remaining));
            fixedSpace += mainOf(*placed[i]);
            crossSize = std::max(crossSize, crossOf(*placed[i]));
        }
        long long weightedSpace = 0;
        if (totalWeight > 0) {
            long long target = mainMax != INF ? mainMax : mainMin;
            long long toShare = std::max(0ll, target - fixedSpace - totalSpacing);
            float unitSpace = static_cast<float>(toShare) / totalWeight;
            long long rounded = 0;
            for (size_t i = 0; i < n; ++i) {
                if (auto w = children[i]->parentData().weight)
                    rounded += unit::roundHalfUp(unitSpace * *w);
            }
            long long remainder = toShare - rounded;
            for (size_t i = 0; i < n; ++i) {
                const ParentData& pd = children[i]->parentData();
                if (!pd.weight)
                    continue;
                long long share = unit::roundHalfUp(unitSpace * *pd.weight);
                if (remainder != 0) {
                    long long step = remainder > 0 ? 1 : -1;
                    share += step;
                    remainder -= step;
                }
                int size = static_cast<int>(std::max(0ll, share));
                placed[i] = &children[i]->measure(build(pd.fill ? size : 0, size));
                weightedSpace += mainOf(*placed[i]);
                crossSize = std::max(crossSize, crossOf(*placed[i]));
            }
        }
        // Baseline alignment (rows only): children aligned by baseline line up their first baselines.
        int beforeBaseline = 0, afterBaseline = 0;
        if (horizontal_) {
            for (size_t i = 0; i < n; ++i) {
                if (!children[i]->parentData().alignByBaseline)
                    continue;
                if (auto b = placed[i]->firstBaseline()) {
                    beforeBaseline = std::max(beforeBaseline, *b);
                    afterBaseline = std::max(afterBaseline, placed[i]->height() - *b);
                }
            }
            crossSize = std::max(crossSize, beforeBaseline + afterBaseline);
        }
        long long used = fixedSpace + weightedSpace + totalSpacing;
        int mainSize = static_cast<int>(std::clamp<long long>(std::max<long long>(used, mainMin), mainMin, mainMax));
        crossSize = std::clamp(std::max(crossSize, crossMin), crossMin, crossMax);
        std::vector<int> sizes(n);
        for (size_t i = 0; i < n; ++i)
            sizes[i] = mainOf(*placed[i]);
        std::vector<int> positions = arrangement_.arrange(mainSize, sizes, s.density());
        int width = horizontal_ ? mainSize : crossSize;
        int height = horizontal_ ? crossSize : mainSize;
        return s.layout(width, height, [&](PlacementScope& at) {
            for (size_t i = 0; i < n; ++i) {
                const ParentData& pd = children[i]->parentData();
                int cross;
                if (horizontal_ && pd.alignByBaseline && placed[i]->firstBaseline()) {
                    cross = beforeBaseline - *placed[i]->firstBaseline();
                } else {
                    float bias = crossBias_;
                    if (horizontal_ && pd.verticalAlignment)
                        bias = pd.verticalAlignment->bias;
                    if (!horizontal_ && pd.horizontalAlignment)
                        bias = pd.horizontalAlignment->bias;
                    cross = alignOffset(crossOf(*placed[i]), crossSize, bias);
                }
                if (horizontal_) {
                    at.place(*placed[i], positions[i], cross);
                } else {
                    at.place(*placed[i], cross, positions[i]);
                }
            }
        });
    }

    // Along the main axis: the fixed children's sum, plus the weighted ones at the share that suits the largest
    // of them, plus the spacing.
    int mainIntrinsic(MeasureScope& s, std::span<Measurable* const> children, int cross, bool max) {
        long long fixed = 0;
        float totalWeight = 0, maxPerWeight = 0;
        for (auto* m : children) {
            int v = horizontal_ ? (max ? m->maxIntrinsicWidth(cross) : m->minIntrinsicWidth(cross))
                                : (max ? m->maxIntrinsicHeight(cross) : m->minIntrinsicHeight(cross));
            if (auto w = m->parentData().weight) {
                totalWeight += *w;
                maxPerWeight = std::max(maxPerWeight, static_cast<float>(v) / *w);
            } else {
                fixed += v;
            }
        }
        long long spacing =
            children.size() > 1 ? arrangement_.spacingPx(s.density()) * static_cast<long long>(children.size() - 1) : 0;
        long long total = fixed + unit::roundHalfUp(maxPerWeight * totalWeight) + spacing;
        return static_cast<int>(std::min<long long>(total, INF - 1));
    }

    // Across: the largest child, with the weighted ones given their share of `main`.
    int crossIntrinsic(MeasureScope& s, std::span<Measurable* const> children, int main, bool max) {
        auto crossOf = [&](Measurable* m, int mainSize) {
            return horizontal_ ? (max ? m->maxIntrinsicHeight(mainSize) : m->minIntrinsicHeight(mainSize))
                               : (max ? m->maxIntrinsicWidth(mainSize) : m->minIntrinsicWidth(mainSize));
        };
        long long fixed = 0;
        float totalWeight = 0;
        int result = 0;
        for (auto* m : children) {
            if (auto w = m->parentData().weight) {
                totalWeight += *w;
                continue;
            }
            int mainSize = horizontal_ ? m->maxIntrinsicWidth(INF) : m->maxIntrinsicHeight(INF);
            fixed += mainSize;
            result = std::max(result, crossOf(m, mainSize));
        }
        long long spacing =
            children.size() > 1 ? arrangement_.spacingPx(s.density()) * static_cast<long long>(children.size() - 1) : 0;
        for (auto* m : children) {
            auto w = m->parentData().weight;
            if (!w)
                continue;
            int share =
                main == INF
                    ? INF
                    : unit::roundHalfUp(static_cast<float>(std::max(0ll, main - fixed - spacing)) * *w / totalWeight);
            result = std::max(result, crossOf(m, share));
        }
        return result;
    }

    int minIntrinsicWidth(MeasureScope& s, std::span<Measurable* const> ch, int h) override {
        return horizontal_ ? mainIntrinsic(s, ch, h, false) : crossIntrinsic(s, ch, h, false);
    }
    int maxIntrinsicWidth(MeasureScope& s, std::span<Measurable* const> ch, int h) override {
        return horizontal_ ? mainIntrinsic(s, ch, h, true) : crossIntrinsic(s, ch, h, true);
    }
    int minIntrinsicHeight(MeasureScope& s, std::span<Measurable* const> ch, int w) override {
        return horizontal_ ? crossIntrinsic(s, ch, w, false) : mainIntrinsic(s, ch, w, false);
    }
    int maxIntrinsicHeight(MeasureScope& s, std::span<Measurable* const> ch, int w) override {
        return horizontal_ ? crossIntrinsic(s, ch, w, true) : mainIntrinsic(s, ch, w, true);
    }

    bool sameAs(const MeasurePolicy& other) const override {
        auto* o = dynamic_cast<const RowColumnPolicy*>(&other);
        return o && o->horizontal_ == horizontal_ && o->arrangement_ == arrangement_ && o->crossBias_ == crossBias_;
    }

  private:
    bool horizontal_;
    Arrangement arrangement_;
    float crossBias_;
};

}  // namespace

std::shared_ptr<MeasurePolicy> rowMeasurePolicy(RowOptions o) {
    return std::make_shared<RowColumnPolicy>(true, o.horizontalArrangement, o.verticalAlignment.bias);
}
std::shared_ptr<MeasurePolicy> columnMeasurePolicy(ColumnOptions o) {
    return std::make_shared<RowColumnPolicy>(false, o.verticalArrangement, o.horizontalAlignment.bias);
}

void Row(const Modifier& modifier, const RowOptions& options, const Content& content, const Site& site) {
    Layout(modifier, rowMeasurePolicy(options), content, site);
}
void Column(const Modifier& modifier, const ColumnOptions& options, const Content& content, const Site& site) {
    Layout(modifier, columnMeasurePolicy(options), content, site);
}

}  // namespace orv::ui::layout
