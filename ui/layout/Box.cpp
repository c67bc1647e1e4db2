/*
 * Stacks children on top of each other, and provides the empty Spacer. BoxPolicy measures the
 * children first, derives the box's size from the largest, and only then aligns each one within
 * that size. Box and Spacer choose a policy and hand it to Layout, sharing one instance where the
 * options allow it.
 */
#include "ui/layout/Box.hpp"

#include <algorithm>

namespace orv::ui::layout {

using unit::Constraints;

namespace {

class BoxPolicy final : public MeasurePolicy {
  public:
    explicit BoxPolicy(BoxOptions o) : o_(o) {}
    MeasureResult measure(MeasureScope& s, std::span<Measurable* const> children, const Constraints& c) override {
        // Without loosening, a child in a Box with minimum width 100 would be forced to at least
        // 100 wide and alignment would have no room to move it.
        Constraints childC = o_.propagateMinConstraints ? c : c.loosen();
        // Kept until placement, because no offset can be computed before all children have been
        // measured.
        std::vector<Placeable*> placed(children.size());
        // Starting from the minimum gives a Box without children its minimum size.
        int w = c.minWidth, h = c.minHeight;
        for (size_t i = 0; i < children.size(); ++i) {
            placed[i] = &children[i]->measure(childC);
            w = std::max(w, placed[i]->width());
            h = std::max(h, placed[i]->height());
        }
        // Offsets below use this constrained size, so a child larger than the Box can get a
        // negative offset when centred.
        w = c.constrainWidth(w);
        h = c.constrainHeight(h);
        return s.layout(w, h, [&](PlacementScope& at) {
            for (size_t i = 0; i < children.size(); ++i) {
                // A child's own alignment wins over the Box's content alignment, for both axes at
                // once.
                Alignment a = children[i]->parentData().boxAlignment.value_or(o_.contentAlignment);
                at.place(*placed[i], a.horizontal().align(placed[i]->width(), w),
                         a.vertical().align(placed[i]->height(), h));
            }
        });
    }
    // Children overlap, so the intrinsic sizes take the maximum and not the sum: widths 30 and 50
    // give 50. Without children the result is 0.
    int minIntrinsicWidth(MeasureScope&, std::span<Measurable* const> ch, int h) override {
        int r = 0;
        for (auto* m : ch)
            r = std::max(r, m->minIntrinsicWidth(h));
        return r;
    }
    int maxIntrinsicWidth(MeasureScope&, std::span<Measurable* const> ch, int h) override {
        int r = 0;
        for (auto* m : ch)
            r = std::max(r, m->maxIntrinsicWidth(h));
        return r;
    }
    int minIntrinsicHeight(MeasureScope&, std::span<Measurable* const> ch, int w) override {
        int r = 0;
        for (auto* m : ch)
            r = std::max(r, m->minIntrinsicHeight(w));
        return r;
    }
    int maxIntrinsicHeight(MeasureScope&, std::span<Measurable* const> ch, int w) override {
        int r = 0;
        for (auto* m : ch)
            r = std::max(r, m->maxIntrinsicHeight(w));
        return r;
    }

    // Compares type and options, so a policy made anew with equal options still counts as the same
    // one. A new option must take part in the equality of BoxOptions.
    bool sameAs(const MeasurePolicy& other) const override {
        auto* o = dynamic_cast<const BoxPolicy*>(&other);
        return o && o->o_ == o_;
    }

  private:
    BoxOptions o_;
};

class SpacerPolicy final : public MeasurePolicy {
  public:
    MeasureResult measure(MeasureScope& s, std::span<Measurable* const>, const Constraints& c) override {
        // Never grows into spare room: a width range of 0 to 100 gives 0, while a fixed 40 gives
        // 40.
        return s.layout(c.hasFixedWidth() ? c.maxWidth : c.minWidth, c.hasFixedHeight() ? c.maxHeight : c.minHeight);
    }
    int minIntrinsicWidth(MeasureScope&, std::span<Measurable* const>, int) override { return 0; }
    int maxIntrinsicWidth(MeasureScope&, std::span<Measurable* const>, int) override { return 0; }
    int minIntrinsicHeight(MeasureScope&, std::span<Measurable* const>, int) override { return 0; }
    int maxIntrinsicHeight(MeasureScope&, std::span<Measurable* const>, int) override { return 0; }
    bool sameAs(const MeasurePolicy& other) const override {
        // There are no fields to compare, so the type alone decides.
        return dynamic_cast<const SpacerPolicy*>(&other) != nullptr;
    }
};

}  // namespace

std::shared_ptr<MeasurePolicy> boxMeasurePolicy(BoxOptions options) {
    return std::make_shared<BoxPolicy>(options);
}

void Box(const Modifier& modifier, const BoxOptions& options, const Content& content, const Site& site) {
    // Built on the first call and shared by every Box with default options, which saves an
    // allocation per call.
    static const auto defaultPolicy = boxMeasurePolicy({});
    Layout(modifier, options == BoxOptions{} ? defaultPolicy : boxMeasurePolicy(options), content, site);
}

void Box(const Modifier& modifier, const Site& site) {
    Box(modifier, BoxOptions{}, {}, site);
}

void Spacer(const Modifier& modifier, const Site& site) {
    static const auto policy = std::make_shared<SpacerPolicy>();
    Layout(modifier, policy, {}, site);
}

}  // namespace orv::ui::layout
