/*
 * Feeds the constraints seen during layout back into composition. RecordingPolicy stores them in a
 * remembered state while measuring, and BoxWithConstraints reads that state while composing, so a
 * change leads to another composition with the new values.
 */
#include "ui/layout/BoxWithConstraints.hpp"

#include <cmath>
#include <optional>

#include "ui/runtime/MutableState.hpp"

namespace orv::ui::layout {

using unit::Constraints;

namespace {
// Only measure() receives full constraints, so only it records; the intrinsic queries go straight
// to the wrapped Box policy.
class RecordingPolicy final : public MeasurePolicy {
  public:
    RecordingPolicy(std::shared_ptr<MeasurePolicy> box, runtime::MutableState<std::optional<Constraints>> seen)
        : box_(std::move(box)), seen_(std::move(seen)) {}
    MeasureResult measure(MeasureScope& s, std::span<Measurable* const> children, const Constraints& c) override {
        // The children measured next were still composed from the earlier value; content for this
        // one comes with the following composition.
        seen_.setValue(c);
        return box_->measure(s, children, c);
    }
    int minIntrinsicWidth(MeasureScope& s, std::span<Measurable* const> ch, int h) override {
        return box_->minIntrinsicWidth(s, ch, h);
    }
    int maxIntrinsicWidth(MeasureScope& s, std::span<Measurable* const> ch, int h) override {
        return box_->maxIntrinsicWidth(s, ch, h);
    }
    int minIntrinsicHeight(MeasureScope& s, std::span<Measurable* const> ch, int w) override {
        return box_->minIntrinsicHeight(s, ch, w);
    }
    int maxIntrinsicHeight(MeasureScope& s, std::span<Measurable* const> ch, int w) override {
        return box_->maxIntrinsicHeight(s, ch, w);
    }

  private:
    std::shared_ptr<MeasurePolicy> box_;
    runtime::MutableState<std::optional<Constraints>> seen_;
};

unit::Dp toDp(int px, const unit::Density& d) {
    // INFINITE is a marker and not a length, so scaling it by the density would yield a
    // meaningless finite size.
    return px == Constraints::INFINITE ? unit::Dp{INFINITY} : d.toDp(px);
}
}  // namespace

void BoxWithConstraints(const Modifier& modifier, const BoxOptions& options,
                        const std::function<void(const BoxWithConstraintsScope&)>& content, const Site& site) {
    runtime::detail::GroupScope group(site);
    auto& seen = runtime::remember([] { return runtime::MutableState<std::optional<Constraints>>(); });
    auto policy = std::make_shared<RecordingPolicy>(boxMeasurePolicy(options), seen);
    // Read during composition, which is what ties this composable to the state the policy writes.
    std::optional<Constraints> known = seen.value();
    unit::Density d = detail::currentDensity();
    Layout(modifier, policy, [&] {
        // Before the first measurement there are no constraints to pass on, so that pass lays out
        // an empty Box at its minimum size.
        if (!known)
            return;
        BoxWithConstraintsScope scope{*known, toDp(known->minWidth, d), toDp(known->maxWidth, d),
                                      toDp(known->minHeight, d), toDp(known->maxHeight, d)};
        content(scope);
    });
}

}  // namespace orv::ui::layout
