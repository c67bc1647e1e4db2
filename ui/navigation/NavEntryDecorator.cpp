/*
 * Keeps state for a back stack element while its content comes and goes. Both decorators file that
 * state under the content key: wrapping the content finds or makes it, onPop drops it, and the two
 * functions share it through captured handles. decorate() nests such wrappers around one entry.
 */
#include "ui/navigation/NavEntryDecorator.hpp"

#include <map>
#include <memory>

#include "ui/lifecycle/ViewModel.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/runtime/SaveableStateHolder.hpp"

namespace orv::ui::navigation {

NavEntryDecorator rememberSaveableStateNavEntryDecorator(const runtime::Site& site) {
    runtime::SaveableStateHolder holder = runtime::rememberSaveableStateHolder(site);
    return {[holder](const std::string& contentKey, const std::function<void()>& content) {
                holder.SaveableStateProvider(contentKey, content);
            },
            [holder](const std::string& contentKey) { holder.removeState(contentKey); }};
}

namespace {
struct EntryStores {
    platform::concurrent::DispatcherPtr main;
    std::map<std::string, std::unique_ptr<lifecycle::ViewModelStore>> byKey;
};
}  // namespace

NavEntryDecorator rememberViewModelStoreNavEntryDecorator(const runtime::Site& site) {
    runtime::detail::GroupScope group(site);
    auto main = runtime::currentComposer().mainDispatcher();
    auto stores = runtime::remember([&] { return std::make_shared<EntryStores>(EntryStores{main, {}}); });
    runtime::DisposableEffect(0, [stores](runtime::DisposableEffectScope& scope) {
        return scope.onDispose([stores] {
            // Emptied before the clearing starts, so an onCleared that leads back here finds no
            // store about to go.
            auto all = std::move(stores->byKey);
            stores->byKey.clear();
            for (auto& [key, store] : all)
                store->clear();
        });
    });
    return {[stores](const std::string& contentKey, const std::function<void()>& content) {
                // operator[] adds a null pointer for a new key; it is filled at once, so the other
                // functions call clear() unchecked.
                auto& store = stores->byKey[contentKey];
                if (!store)
                    store = std::make_unique<lifecycle::ViewModelStore>(stores->main);
                runtime::CompositionLocalProvider({lifecycle::LocalViewModelStoreOwner.provides(store.get())}, content);
            },
            [stores](const std::string& contentKey) {
                auto found = stores->byKey.find(contentKey);
                if (found == stores->byKey.end())
                    return;
                auto store = std::move(found->second);
                // Out of the map before clear(), for the same reason; the local pointer keeps the
                // store alive meanwhile.
                stores->byKey.erase(found);
                store->clear();
            }};
}

namespace detail {
void decorate(const std::vector<NavEntryDecorator>& decorators, const std::string& contentKey,
              const std::function<void()>& content, size_t from) {
    if (from >= decorators.size()) {
        content();
        return;
    }
    // With two decorators the calls go from 0 to 1 to 2, where the content runs. The lambda
    // borrows this frame, so a decorator has to call it before returning.
    decorators[from].decorate(contentKey, [&] { decorate(decorators, contentKey, content, from + 1); });
}
}  // namespace detail

}  // namespace orv::ui::navigation
