#pragma once

#include "core/addons/AddOnIndex.hpp"
#include "core/addons/AddOnState.hpp"
#include "platform/concurrent/StateFlow.hpp"

#include <functional>
#include <string_view>
#include <vector>

namespace orv::services::addons {

// The installer's list of pack states. After the first set every change maps the list entry by entry in a
// compare-and-set loop, so updates from the main thread and from jobs never lose one another. Any thread.
class AddOnStates {
  public:
    using Transform = std::function<core::addons::AddOnState(const core::addons::AddOnState&)>;

    platform::concurrent::StateFlow<std::vector<core::addons::AddOnState>> flow() const { return states_; }
    std::vector<core::addons::AddOnState> value() const { return states_.value(); }
    // The one plain set, made by the start-up load.
    void set(std::vector<core::addons::AddOnState> states) const { states_.setValue(std::move(states)); }
    // Replaces the state of pack `id` by transform(state); other packs (and an unknown id) stay as they are.
    // `transform` must be pure: it may run more than once.
    void change(std::string_view id, const Transform& transform) const;
    // Maps every state through `transform`, as change does.
    void changeAll(const Transform& transform) const;

    // `state` with the entry's bytes, and its unpacked bytes as installedBytes when over 0 (else none).
    static core::addons::AddOnState withSizesOf(core::addons::AddOnState state,
                                                const core::addons::AddOnIndexEntry& entry);

  private:
    platform::concurrent::MutableStateFlow<std::vector<core::addons::AddOnState>> states_;
};

// Publishes the progress of one install's verification and unpacking as the pack's installProgress: in 200
// steps, never going back and never repeating a step. Belongs to that install's own sequence of steps.
class InstallProgress {
  public:
    InstallProgress(const AddOnStates& states, std::string id) : states_(states), id_(std::move(id)) {}

    // `fraction` of the whole work, 0 to 1 (NaN counts as 0, beyond 1 as 1).
    void show(double fraction);

  private:
    const AddOnStates& states_;
    std::string id_;
    int lastStep_ = 0;
};

}  // namespace orv::services::addons
