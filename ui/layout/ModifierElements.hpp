#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "ui/layout/DrawScope.hpp"
#include "ui/layout/Measurable.hpp"

namespace orv::ui::layout {

// One link of a Modifier chain. The kind decides its phase: layout elements wrap the measurement of what follows
// them; draw, size-change and semantics elements attach to the size of the next layout element (or the node's
// own content); parent data goes to the parent.
class ModifierElement {
public:
    enum class Kind { LAYOUT, DRAW, PARENT_DATA, SIZE_CHANGED, SEMANTICS };
    virtual ~ModifierElement() = default;
    Kind kind() const { return kind_; }

protected:
    explicit ModifierElement(Kind kind) : kind_(kind) {}

private:
    Kind kind_;
};

class LayoutModifierElement : public ModifierElement {
public:
    LayoutModifierElement() : ModifierElement(Kind::LAYOUT) {}
    virtual MeasureResult measure(MeasureScope& scope, Measurable& inner, const unit::Constraints& constraints) const = 0;
    virtual int minIntrinsicWidth(MeasureScope&, Measurable& inner, int height) const { return inner.minIntrinsicWidth(height); }
    virtual int maxIntrinsicWidth(MeasureScope&, Measurable& inner, int height) const { return inner.maxIntrinsicWidth(height); }
    virtual int minIntrinsicHeight(MeasureScope&, Measurable& inner, int width) const { return inner.minIntrinsicHeight(width); }
    virtual int maxIntrinsicHeight(MeasureScope&, Measurable& inner, int width) const { return inner.maxIntrinsicHeight(width); }
};

class DrawModifierElement : public ModifierElement {
public:
    DrawModifierElement() : ModifierElement(Kind::DRAW) {}
    // Draws around scope.drawContent(), which must be called at most once.
    virtual void draw(ContentDrawScope& scope) const = 0;
};

class ParentDataElement : public ModifierElement {
public:
    ParentDataElement() : ModifierElement(Kind::PARENT_DATA) {}
    virtual void apply(ParentData& data) const = 0;
};

class OnSizeChangedElement : public ModifierElement {
public:
    explicit OnSizeChangedElement(std::function<void(unit::IntSize)> onSizeChanged)
        : ModifierElement(Kind::SIZE_CHANGED), onSizeChanged(std::move(onSizeChanged)) {}
    std::function<void(unit::IntSize)> onSizeChanged;
};

// What a node says about itself to tests and assistive tools; part of the semantics tree.
struct SemanticsConfiguration {
    std::optional<std::string> testTag;
    std::optional<std::string> contentDescription;
    std::map<std::string, std::string> properties;
};

class SemanticsElement : public ModifierElement {
public:
    explicit SemanticsElement(std::function<void(SemanticsConfiguration&)> apply)
        : ModifierElement(Kind::SEMANTICS), apply(std::move(apply)) {}
    std::function<void(SemanticsConfiguration&)> apply;
};

}  // namespace orv::ui::layout
