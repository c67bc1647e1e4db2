// SaveableStateRegistry: restored_ holds the values it was made with until each is consumed once; providers_
// maps each registered key to the function giving its current value. registerProvider() adds (the returned handle
// removes it), performSave() reads every provider over what is left of restored_.
#include "ui/runtime/SaveableStateRegistry.hpp"

#include <stdexcept>

namespace orv::ui::runtime {

std::optional<std::any> SaveableStateRegistry::consumeRestored(const std::string& key) {
    auto it = restored_.find(key);
    if (it == restored_.end())
        return std::nullopt;
    std::any value = std::move(it->second);
    restored_.erase(it);
    return value;
}

std::shared_ptr<void> SaveableStateRegistry::registerProvider(const std::string& key, Provider provider) {
    if (!providers_.emplace(key, std::move(provider)).second)
        throw std::invalid_argument("A saveable key is registered already: " + key);
    return std::shared_ptr<void>(nullptr, [weak = weak_from_this(), key](void*) {
        if (auto self = weak.lock())
            self->providers_.erase(key);
    });
}

SaveableStateRegistry::Values SaveableStateRegistry::performSave() const {
    Values saved = restored_;
    for (const auto& [key, provider] : providers_) {
        std::any value = provider();
        if (value.has_value())
            saved[key] = std::move(value);
    }
    return saved;
}

namespace detail {
std::string saveKeyFor(uint64_t compoundKey) {
    return std::to_string(compoundKey);
}
}  // namespace detail

}  // namespace orv::ui::runtime
