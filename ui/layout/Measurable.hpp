#pragma once

#include <functional>
#include <optional>
#include <span>

#include "ui/layout/Alignment.hpp"
#include "ui/runtime/AnyKey.hpp"
#include "ui/unit/Geometry.hpp"
#include "ui/unit/Units.hpp"

namespace orv::ui::layout {

// Data a child carries for its parent's layout (weight in a Row/Column, alignment, drawing order).
struct ParentData {
    std::optional<float> weight;
    bool fill = true;
    std::optional<Alignment> boxAlignment;
    std::optional<HorizontalAlignment> horizontalAlignment;
    std::optional<VerticalAlignment> verticalAlignment;
    bool alignByBaseline = false;
    float zIndex = 0.f;
    // What a custom layout knows the child by (layoutId()); empty when none was given.
    runtime::AnyKey layoutId;
};

class PlacementScope;

// A measured child: its size and, once its parent placed it, its position in the parent. The first baseline is
// in the child's own coordinates.
class Placeable {
  public:
    int width() const { return size_.width; }
    int height() const { return size_.height; }
    unit::IntSize size() const { return size_; }
    unit::IntOffset position() const { return position_; }
    std::optional<int> firstBaseline() const { return firstBaseline_; }

  protected:
    ~Placeable() = default;
    unit::IntSize size_;
    unit::IntOffset position_;
    std::optional<int> firstBaseline_;
    friend class PlacementScope;
};

// A child that can be measured (once per parent measure, or several times: the last one counts) and asked for its
// intrinsic sizes.
class Measurable {
  public:
    virtual Placeable& measure(const unit::Constraints& constraints) = 0;
    virtual int minIntrinsicWidth(int height) = 0;
    virtual int maxIntrinsicWidth(int height) = 0;
    virtual int minIntrinsicHeight(int width) = 0;
    virtual int maxIntrinsicHeight(int width) = 0;
    virtual const ParentData& parentData() const = 0;

  protected:
    ~Measurable() = default;
};

// What a measure step returns: its size and first baseline (if it has one).
struct MeasureResult {
    int width = 0;
    int height = 0;
    std::optional<int> firstBaseline;
};

class PlacementScope {
  public:
    // Negative and out-of-bounds positions are allowed.
    void place(Placeable& placeable, int x, int y) { placeable.position_ = {x, y}; }
    void place(Placeable& placeable, unit::IntOffset at) { place(placeable, at.x, at.y); }
    // Left-to-right only for now, so the same as place().
    void placeRelative(Placeable& placeable, int x, int y) { place(placeable, x, y); }
};

class MeasureScope {
  public:
    explicit MeasureScope(unit::Density density) : density_(density) {}
    const unit::Density& density() const { return density_; }
    int roundToPx(unit::Dp dp) const { return density_.roundToPx(dp); }

    // The size of this step; `placement` runs at once and positions the measured children.
    MeasureResult layout(int width, int height, const std::function<void(PlacementScope&)>& placement = {},
                         std::optional<int> firstBaseline = std::nullopt) {
        if (placement) {
            PlacementScope scope;
            placement(scope);
        }
        return {width, height, firstBaseline};
    }

  private:
    unit::Density density_;
};

// A parent's measurement of its children.
class MeasurePolicy {
  public:
    virtual ~MeasurePolicy() = default;
    virtual MeasureResult measure(MeasureScope& scope, std::span<Measurable* const> children,
                                  const unit::Constraints& constraints) = 0;
    // Defaults measure with the other dimension given and take the size; override for exact answers.
    virtual int minIntrinsicWidth(MeasureScope& scope, std::span<Measurable* const> children, int height);
    virtual int maxIntrinsicWidth(MeasureScope& scope, std::span<Measurable* const> children, int height);
    virtual int minIntrinsicHeight(MeasureScope& scope, std::span<Measurable* const> children, int width);
    virtual int maxIntrinsicHeight(MeasureScope& scope, std::span<Measurable* const> children, int width);
    // Whether this policy certainly measures as `other` does and reads no state: then a node whose inputs are
    // unchanged keeps its last measurement. False when unknown (the default: the node always measures).
    virtual bool sameAs(const MeasurePolicy& other) const {
        (void)other;
        return false;
    }
};

using MeasureFunction =
    std::function<MeasureResult(MeasureScope&, std::span<Measurable* const>, const unit::Constraints&)>;

}  // namespace orv::ui::layout
