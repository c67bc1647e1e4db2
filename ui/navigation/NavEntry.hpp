#pragma once

#include <any>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace orv::ui::navigation {

using NavMetadata = std::map<std::string, std::any>;

// What the display shows for one key: its content, the metadata scene strategies read (roles, for instance), and
// the content key under which the entry's saved state and view models are kept. The display sets the content key
// of every entry it shows to the key's text plus the element's identity.
template <typename K>
struct NavEntry {
    K key;
    std::string contentKey{};
    NavMetadata metadata{};
    std::function<void(const K&)> content{};

    void Content() const {
        if (content)
            content(key);
    }
    // Entries are equal when they show one element: the same key under the same content key.
    bool operator==(const NavEntry& other) const { return key == other.key && contentKey == other.contentKey; }
};

// The text of a key in content keys: its toString() (found by argument-dependent lookup), else the key itself
// when it is text or a number, else its type's name.
template <typename K>
std::string navKeyText(const K& key) {
    if constexpr (requires { toString(key); }) {
        return toString(key);
    } else if constexpr (std::is_convertible_v<const K&, std::string>) {
        return std::string(key);
    } else if constexpr (std::is_arithmetic_v<K>) {
        return std::to_string(key);
    } else {
        return typeid(K).name();
    }
}

// The value of `metadata` under `name` when it is text; nullptr otherwise.
const std::string* metadataText(const NavMetadata& metadata, const std::string& name);

}  // namespace orv::ui::navigation
