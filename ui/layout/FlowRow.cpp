#include "ui/layout/FlowRow.hpp"

#include <algorithm>

namespace orv::ui::layout {

using unit::Constraints;

namespace {
class FlowRowPolicy final : public MeasurePolicy {
  public:
    explicit FlowRowPolicy(FlowRowOptions o) : o_(o) {}
    MeasureResult measure(MeasureScope& s, std::span<Measurable* const> children, const Constraints& c) override {
        int hGap = o_.horizontalArrangement.spacingPx(s.density());
        int vGap = o_.verticalArrangement.spacingPx(s.density());
        struct Line {
            std::vector<Placeable*> items;
            long long width = 0;
            int height = 0;
        };
        std::vector<Line> lines(1);
        for (auto* child : children) {
            Placeable& p = child->measure(c.loosen());
            Line* line = &lines.back();
            long long next = line->items.empty() ? p.width() : line->width + hGap + p.width();
            bool full = static_cast<int>(line->items.size()) >= std::max(1, o_.maxItemsInEachRow);
            if (!line->items.empty() && (full || (c.hasBoundedWidth() && next > c.maxWidth))) {
                lines.emplace_back();
                line = &lines.back();
                next = p.width();
            }
            line->items.push_back(&p);
            line->width = next;
            line->height = std::max(line->height, p.height());
        }
        long long widest = 0, totalHeight = 0;
        for (const auto& l : lines)
            widest = std::max(widest, l.width);
        for (size_t i = 0; i < lines.size(); ++i)
            totalHeight += lines[i].height + (i ? vGap : 0);
        int width = c.constrainWidth(static_cast<int>(std::min<long long>(widest, Constraints::INFINITE - 1)));
        int height = c.constrainHeight(static_cast<int>(std::min<long long>(totalHeight, Constraints::INFINITE - 1)));
        return s.layout(width, height, [&](PlacementScope& at) {
            int y = 0;
            for (const auto& l : lines) {
                std::vector<int> sizes;
                for (auto* p : l.items)
                    sizes.push_back(p->width());
                auto xs = o_.horizontalArrangement.arrange(width, sizes, s.density());
                for (size_t i = 0; i < l.items.size(); ++i)
                    at.place(*l.items[i], xs[i], y);
                y += l.height + vGap;
            }
        });
    }

    bool sameAs(const MeasurePolicy& other) const override {
        auto* o = dynamic_cast<const FlowRowPolicy*>(&other);
        return o && o->o_.horizontalArrangement == o_.horizontalArrangement &&
               o->o_.verticalArrangement == o_.verticalArrangement && o->o_.maxItemsInEachRow == o_.maxItemsInEachRow;
    }

  private:
    FlowRowOptions o_;
};
}  // namespace

void FlowRow(const Modifier& modifier, const FlowRowOptions& options, const Content& content, const Site& site) {
    Layout(modifier, std::make_shared<FlowRowPolicy>(options), content, site);
}

}  // namespace orv::ui::layout
