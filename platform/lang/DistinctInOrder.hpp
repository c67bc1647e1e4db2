#pragma once

#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace orv::platform::lang {

// The keys of `items` (the items themselves without `key`), each once, in the order first met.
template <class T, class Key = std::identity>
auto distinctInOrder(const std::vector<T>& items, Key key = {}) {
    using K = std::decay_t<std::invoke_result_t<Key&, const T&>>;
    std::vector<K> distinct;
    distinct.reserve(items.size());
    std::unordered_set<K> seen;
    for (const T& item : items) {
        K k = std::invoke(key, item);
        if (seen.insert(k).second) {
            distinct.push_back(std::move(k));
        }
    }
    return distinct;
}

}  // namespace orv::platform::lang
