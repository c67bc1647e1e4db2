#pragma once

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/errors/StateError.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/runtime/MutableState.hpp"

namespace orv::ui::runtime {

namespace detail {
template <typename T>
class ValueSlot final : public Slot {
  public:
    ValueSlot(T v, AnyKey k) : value(std::move(v)), keys(std::move(k)) {}
    T value;
    AnyKey keys;
};

template <typename T>
ValueSlot<T>& slotOf(Group& group) {
    auto* slot = dynamic_cast<ValueSlot<T>*>(group.slot.get());
    if (!slot)
        throw platform::errors::StateError("A remembered slot changed its type at one call site");
    return *slot;
}

// RAII open/close of a group, so an exception thrown by content still closes it.
class GroupScope {
  public:
    GroupScope(const Site& site, AnyKey key = {})
        : composer_(currentComposer()), group_(composer_.startGroup(site, std::move(key))) {}
    ~GroupScope() { composer_.endGroup(); }
    GroupScope(const GroupScope&) = delete;
    GroupScope& operator=(const GroupScope&) = delete;
    Group& group() { return group_; }

  private:
    Composer& composer_;
    Group& group_;
};
}  // namespace detail

// Keys that make a remembered value be recomputed when any of them changes: remember(Keys(a, b), [] {...}).
template <typename... K>
struct Keys {
    explicit Keys(const K&... values) : values(values...) {}
    std::tuple<std::decay_t<K>...> values;
};

// The value `calculation` returned the first time this call site ran at this position; kept until the call leaves
// the composition. The reference stays valid while the call site stays in the composition.
template <typename F>
auto remember(F&& calculation, const Site& site = Site::current()) -> std::decay_t<std::invoke_result_t<F>>& {
    using T = std::decay_t<std::invoke_result_t<F>>;
    detail::GroupScope scope(site);
    auto& group = scope.group();
    if (!group.slot)
        group.slot = std::make_unique<detail::ValueSlot<T>>(calculation(), AnyKey{});
    return detail::slotOf<T>(group).value;
}

// As remember(calculation), recomputed when the keys differ from last time.
template <typename F, typename... K>
auto remember(const Keys<K...>& keys, F&& calculation, const Site& site = Site::current())
    -> std::decay_t<std::invoke_result_t<F>>& {
    using T = std::decay_t<std::invoke_result_t<F>>;
    detail::GroupScope scope(site);
    auto& group = scope.group();
    AnyKey now = AnyKey::of(keys.values);
    if (!group.slot) {
        group.slot = std::make_unique<detail::ValueSlot<T>>(calculation(), now);
    } else {
        auto& slot = detail::slotOf<T>(group);
        if (!(slot.keys == now)) {
            group.slot->onForgotten();
            group.slot = std::make_unique<detail::ValueSlot<T>>(calculation(), now);
        }
    }
    return detail::slotOf<T>(group).value;
}

// Runs `content` in a group identified by `value` as well as the call site, so its remembered state follows the
// value (list items, content that must reset when an id changes).
template <typename K, typename F>
void key(const K& value, F&& content, const Site& site = Site::current()) {
    detail::GroupScope scope(site, AnyKey::of(value));
    content();
}

// Runs `content` in a group of its own call site: a composable function that is called from several places
// passes its caller's site here so each call keeps its own state.
template <typename F>
void group(const Site& site, F&& content) {
    detail::GroupScope scope(site);
    content();
}

// Runs `content` in a group of its own call site that is a restart scope: when a state read by `content` (outside
// the restart scopes within it) changes, this group alone is composed again, running the `content` it was last
// given, with the composition locals it saw then; the rest of the composition is kept. So `content` is kept and
// must own what it uses: capture by value (state handles are cheap to copy), or refer only to what outlives the
// composition, never to the locals of the function that calls restartableGroup.
template <typename F>
void restartableGroup(const Site& site, F&& content) {
    detail::GroupScope scope(site);
    currentComposer().runRestartable(scope.group(), std::function<void()>(std::forward<F>(content)));
}

// Runs `content` as restartableGroup does, and skips it when the parent composes it again with `keys` equal to
// last time's (and the same composition locals, and no state it read changed): the group keeps its remembered
// values, effects and emitted nodes as they are. So `content` must depend only on the keys, the states it reads
// and the composition locals: whatever else it captures (callbacks included) is kept from the run that last took
// place, so it must capture by value, and callbacks must stay valid (hand it ones that call the latest).
// Dialogs and popups inside stay while the group is skipped: what lives with a group (remembered values, effects,
// the layers its overlays added through them) is kept with it.
template <typename F, typename... K>
void skippableGroup(const Site& site, const Keys<K...>& keys, F&& content) {
    detail::GroupScope scope(site);
    currentComposer().runSkippable(scope.group(), AnyKey::of(keys.values),
                                   std::function<void()>(std::forward<F>(content)));
}

// A state that always holds the latest `value` of this composition, for effects that outlive one composition.
template <typename T>
MutableState<T> rememberUpdatedState(T value, const Site& site = Site::current()) {
    auto& state = remember([&] { return MutableState<T>(value); }, site);
    state.setValue(std::move(value));
    return state;
}

}  // namespace orv::ui::runtime
