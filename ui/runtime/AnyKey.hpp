#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace orv::ui::runtime {

// A type-erased, equality-comparable key (for `key(...)` and effect keys). Any value with == works; a string
// literal is kept as a std::string. Values with std::hash also give a stable hash for saved-state keys.
class AnyKey {
  public:
    AnyKey() = default;

    template <typename T>
    static AnyKey of(const T& value) {
        if constexpr (std::is_convertible_v<const T&, const char*>) {
            return of(std::string(value));
        } else {
            using V = std::decay_t<T>;
            AnyKey key;
            key.value_ = std::make_shared<const V>(value);
            key.type_ = &typeid(V);
            key.equals_ = [](const void* a, const void* b) {
                return *static_cast<const V*>(a) == *static_cast<const V*>(b);
            };
            if constexpr (requires(const V& v) { std::hash<V>{}(v); })
                key.hash_ = std::hash<V>{}(value);
            return key;
        }
    }

    bool operator==(const AnyKey& other) const {
        if (!value_ || !other.value_)
            return !value_ && !other.value_;
        return *type_ == *other.type_ && equals_(value_.get(), other.value_.get());
    }
    size_t hash() const { return hash_; }
    bool isEmpty() const { return !value_; }

  private:
    std::shared_ptr<const void> value_;
    const std::type_info* type_ = nullptr;
    bool (*equals_)(const void*, const void*) = nullptr;
    size_t hash_ = 0;
};

}  // namespace orv::ui::runtime
