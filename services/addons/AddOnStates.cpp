/*
 * Edits the published list of pack states and turns install fractions into visible progress. Both
 * the by-id change and the change of all states end in one compare-and-set update that builds a
 * fresh list. Progress goes through the by-id change, and only when its step number has risen.
 */
#include "services/addons/AddOnStates.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orv::services::addons {

using core::addons::AddOnState;

void AddOnStates::change(std::string_view id, const Transform& transform) const {
    changeAll([&](const AddOnState& state) { return state.id == id ? transform(state) : state; });
}

void AddOnStates::changeAll(const Transform& transform) const {
    states_.update([&](const std::vector<AddOnState>& current) {
        std::vector<AddOnState> next;
        next.reserve(current.size());
        for (const AddOnState& state : current)
            next.push_back(transform(state));
        return next;
    });
}

AddOnState AddOnStates::withSizesOf(AddOnState state, const core::addons::AddOnIndexEntry& entry) {
    state.bytes = entry.bytes;
    state.installedBytes = entry.unpackedBytes > 0 ? std::optional(entry.unpackedBytes) : std::nullopt;
    return state;
}

void InstallProgress::show(double fraction) {
    // Truncated toward zero, NaN as 0, saturating, then kept within 0 to 200.
    const double scaled = fraction * 200;
    int step = 0;
    // Converting NaN or a value outside int's range is undefined in C++, so both are handled
    // before the cast.
    if (!std::isnan(scaled))
        step = scaled >= std::numeric_limits<int>::max()   ? std::numeric_limits<int>::max()
               : scaled <= std::numeric_limits<int>::min() ? std::numeric_limits<int>::min()
                                                           : static_cast<int>(scaled);
    step = std::clamp(step, 0, 200);
    // A fraction of 0.5 is step 100; 0.503 scales to 100.6, truncates to 100 again and publishes
    // nothing.
    if (step <= lastStep_)
        return;
    lastStep_ = step;
    const float published = static_cast<float>(step) / 200.0f;
    states_.change(id_, [published](AddOnState state) {
        state.installProgress = published;
        return state;
    });
}

}  // namespace orv::services::addons
