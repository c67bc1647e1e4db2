#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog/SearchEntry.hpp"

namespace orv::core::catalog {

// A folded query split into words, with the tests the lists and the search screen use. Immutable; any thread.
class SearchQuery {
  public:
    explicit SearchQuery(std::string_view text);

    // SearchText::fold of the query text.
    const std::string& folded() const { return folded_; }
    // `folded` split at its spaces (never an empty word).
    const std::vector<std::string>& words() const { return words_; }
    // " " + folded: the query begins a word inside a term.
    const std::string& wordStart() const { return wordStart_; }
    // "\n" + folded: the query begins a key's second line.
    const std::string& lineStart() const { return lineStart_; }

    // True for an empty query; otherwise every word is a substring of at least one term (false without terms).
    template <class T>
    bool matches(const SearchEntry<T>& entry) const {
        return matchesTerms(entry.terms);
    }
    bool matchesTerms(const std::vector<std::string>& terms) const;

    // True for an empty query; otherwise every word is a substring of the first or of the second text (search
    // keys of a track's title and of its game; an absent text holds nothing).
    bool matches(std::optional<std::string_view> first, std::optional<std::string_view> second) const;

    // The term begins with the folded query, or its joined-initials line does.
    bool starts(std::string_view term) const;

    // 0: the first term starts with the query; 1: some term starts with it or has a word starting with it;
    // 2: otherwise. For entries that match.
    int rank(const std::vector<std::string>& terms) const;

  private:
    std::string folded_;
    std::vector<std::string> words_;
    std::string wordStart_;
    std::string lineStart_;
};

// The items of the entries the query matches, in the given order; every item when the query folds to "".
// Ranked: stable by SearchQuery::rank, so entries of one rank keep their order.
template <class T>
std::vector<T> matching(const std::vector<SearchEntry<T>>& entries, std::string_view query, bool ranked) {
    const SearchQuery q(query);
    std::vector<T> items;
    if (q.folded().empty()) {
        items.reserve(entries.size());
        for (const SearchEntry<T>& entry : entries)
            items.push_back(entry.item);
        return items;
    }
    if (!ranked) {
        for (const SearchEntry<T>& entry : entries) {
            if (q.matches(entry))
                items.push_back(entry.item);
        }
        return items;
    }
    std::vector<std::pair<int, const SearchEntry<T>*>> hits;
    for (const SearchEntry<T>& entry : entries) {
        if (q.matches(entry))
            hits.emplace_back(q.rank(entry.terms), &entry);
    }
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    items.reserve(hits.size());
    for (const auto& hit : hits)
        items.push_back(hit.second->item);
    return items;
}

// Ranked matching, but nothing for a query that folds to "".
template <class T>
std::vector<T> search(const std::vector<SearchEntry<T>>& entries, std::string_view query) {
    if (SearchText::fold(query).empty())
        return {};
    return matching(entries, query, true);
}

}  // namespace orv::core::catalog
