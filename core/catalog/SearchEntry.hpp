#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/catalog/SearchText.hpp"

namespace orv::core::catalog {

// One searchable item with the keys of its texts, computed once at construction. Immutable.
template <class T>
struct SearchEntry {
    T item;
    // SearchText::key of each text in the given order, empty keys left out.
    std::vector<std::string> terms;

    SearchEntry(T item, const std::vector<std::string_view>& texts) : item(std::move(item)) {
        terms.reserve(texts.size());
        for (std::string_view text : texts) {
            std::string key = SearchText::key(text);
            if (!key.empty())
                terms.push_back(std::move(key));
        }
    }

    bool operator==(const SearchEntry&) const = default;
};

}  // namespace orv::core::catalog
