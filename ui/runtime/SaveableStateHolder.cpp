// SaveableStateHolder: state_->saved keeps the values of keys whose content left; state_->active names the place
// each key is provided at. A provider remembers its place (a registry made from the saved values, or from the
// values of the place of that key that is still active while the content moves) and, when it leaves, saves its
// registry's values under the key unless the key was removed or provided at a newer place meanwhile.
#include "ui/runtime/SaveableStateHolder.hpp"

#include "ui/runtime/Effects.hpp"

namespace orv::ui::runtime {

struct SaveableStateHolder::Provided {
    std::shared_ptr<SaveableStateRegistry> registry;
    bool keep = true;
};

SaveableStateHolder::SaveableStateHolder() : state_(std::make_shared<State>()) {}

void SaveableStateHolder::SaveableStateProvider(const std::string& key, const std::function<void()>& content,
                                                const Site& site) const {
    detail::GroupScope group(site, AnyKey::of(key));
    currentComposer().markKeyRoot();
    auto state = state_;
    auto& provided = remember([&] {
        auto made = std::make_shared<Provided>();
        SaveableStateRegistry::Values restored;
        if (auto active = state->active.find(key); active != state->active.end()) {
            restored = active->second->registry->performSave();
        } else if (auto saved = state->saved.find(key); saved != state->saved.end()) {
            restored = std::move(saved->second);
            state->saved.erase(saved);
        }
        made->registry = std::make_shared<SaveableStateRegistry>(std::move(restored));
        state->active[key] = made;
        return made;
    });
    DisposableEffect(0, [state, key, provided](DisposableEffectScope& scope) {
        return scope.onDispose([state, key, provided] {
            auto active = state->active.find(key);
            if (active == state->active.end() || active->second != provided)
                return;
            if (provided->keep)
                state->saved[key] = provided->registry->performSave();
            state->active.erase(active);
        });
    });
    CompositionLocalProvider({LocalSaveableStateRegistry.provides(provided->registry)}, content);
}

void SaveableStateHolder::removeState(const std::string& key) const {
    state_->saved.erase(key);
    if (auto active = state_->active.find(key); active != state_->active.end())
        active->second->keep = false;
}

bool SaveableStateHolder::holds(const std::string& key) const {
    return state_->saved.count(key) > 0 || state_->active.count(key) > 0;
}

SaveableStateHolder rememberSaveableStateHolder(const Site& site) {
    return rememberSaveable([] { return SaveableStateHolder(); }, site);
}

}  // namespace orv::ui::runtime
