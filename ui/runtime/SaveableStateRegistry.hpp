#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ui/runtime/CompositionLocal.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::ui::runtime {

// Values kept in memory across the composition leaving and coming back (one registry per navigation entry).
// rememberSaveable registers a provider under its key while in the composition; performSave() asks every provider
// for its current value; a new registry made from those values gives each back once through consumeRestored().
// Thread affinity: main thread only.
class SaveableStateRegistry : public std::enable_shared_from_this<SaveableStateRegistry> {
  public:
    using Values = std::map<std::string, std::any>;
    using Provider = std::function<std::any()>;

    explicit SaveableStateRegistry(Values restored = {}) : restored_(std::move(restored)) {}

    std::optional<std::any> consumeRestored(const std::string& key);
    // Returns a handle that unregisters the provider when destroyed. Throws std::invalid_argument for a key that
    // has a provider already.
    std::shared_ptr<void> registerProvider(const std::string& key, Provider provider);
    // The restored values not consumed yet, overlaid with every provider's current value.
    Values performSave() const;

  private:
    Values restored_;
    std::map<std::string, Provider> providers_;
};

// The registry rememberSaveable uses; none by default (then it behaves as remember).
inline const CompositionLocal<std::shared_ptr<SaveableStateRegistry>> LocalSaveableStateRegistry =
    staticCompositionLocalOf<std::shared_ptr<SaveableStateRegistry>>(
        [] { return std::shared_ptr<SaveableStateRegistry>(); });

namespace detail {
template <typename T>
struct SaveableSlotValue {
    std::shared_ptr<T> value;
    std::shared_ptr<void> registration;
};
std::string saveKeyFor(uint64_t compoundKey);
}  // namespace detail

// As remember(calculation), and the value is saved in the current SaveableStateRegistry and restored from it
// when this call site comes back. Keep state handles (MutableState) in it to save their current value.
template <typename F>
auto rememberSaveable(F&& calculation, const Site& site = Site::current()) -> std::decay_t<std::invoke_result_t<F>>& {
    using T = std::decay_t<std::invoke_result_t<F>>;
    detail::GroupScope scope(site);
    Composer& composer = currentComposer();
    auto registry = LocalSaveableStateRegistry.current();
    std::string key = detail::saveKeyFor(composer.currentCompoundKey());
    auto& slot = remember([&] {
        detail::SaveableSlotValue<T> made;
        if (registry) {
            if (auto restored = registry->consumeRestored(key)) {
                if (auto* value = std::any_cast<T>(&*restored))
                    made.value = std::make_shared<T>(*value);
            }
        }
        if (!made.value)
            made.value = std::make_shared<T>(calculation());
        if (registry) {
            made.registration = registry->registerProvider(key, [weak = std::weak_ptr<T>(made.value)]() -> std::any {
                if (auto v = weak.lock())
                    return *v;
                return {};
            });
        }
        return made;
    });
    return *slot.value;
}

}  // namespace orv::ui::runtime
