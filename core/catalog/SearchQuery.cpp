#include "core/catalog/SearchQuery.hpp"

namespace orv::core::catalog {

SearchQuery::SearchQuery(std::string_view text)
    : folded_(SearchText::fold(text)), wordStart_(" " + folded_), lineStart_("\n" + folded_) {
    for (std::size_t start = 0; start < folded_.size();) {
        std::size_t end = folded_.find(' ', start);
        if (end == std::string::npos)
            end = folded_.size();
        words_.push_back(folded_.substr(start, end - start));
        start = end + 1;
    }
}

bool SearchQuery::matchesTerms(const std::vector<std::string>& terms) const {
    if (folded_.empty())
        return true;
    if (terms.empty())
        return false;
    return std::all_of(words_.begin(), words_.end(), [&](const std::string& word) {
        return std::any_of(terms.begin(), terms.end(),
                           [&](const std::string& term) { return term.find(word) != std::string::npos; });
    });
}

bool SearchQuery::matches(std::optional<std::string_view> first, std::optional<std::string_view> second) const {
    if (folded_.empty())
        return true;
    return std::all_of(words_.begin(), words_.end(), [&](const std::string& word) {
        return (first && first->find(word) != std::string_view::npos) ||
               (second && second->find(word) != std::string_view::npos);
    });
}

bool SearchQuery::starts(std::string_view term) const {
    return term.starts_with(folded_) || term.find(lineStart_) != std::string_view::npos;
}

int SearchQuery::rank(const std::vector<std::string>& terms) const {
    if (!terms.empty() && starts(terms.front()))
        return 0;
    for (const std::string& term : terms) {
        if (starts(term) || term.find(wordStart_) != std::string::npos)
            return 1;
    }
    return 2;
}

}  // namespace orv::core::catalog
