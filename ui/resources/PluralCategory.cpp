#include "ui/resources/PluralCategory.hpp"

#include "ui/resources/ResourceError.hpp"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/strenum.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orv::ui::resources {
namespace {

// Loaded rules by ICU locale name; guarded by the mutex. PluralRules::select is const and thread-safe.
std::mutex rulesMutex;
std::map<std::string, std::unique_ptr<icu::PluralRules>, std::less<>> rulesByLocale;

const icu::PluralRules& rulesFor(std::string_view language, std::string_view region) {
    const icu::Locale locale(std::string(language).c_str(), std::string(region).c_str());
    const std::string name = locale.getName();
    const std::lock_guard lock(rulesMutex);
    if (auto found = rulesByLocale.find(name); found != rulesByLocale.end()) {
        return *found->second;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(locale, status));
    if (U_FAILURE(status) || rules == nullptr) {
        throw ResourceError("No plural rules for " + name + ": " + u_errorName(status));
    }
    return *rulesByLocale.emplace(name, std::move(rules)).first->second;
}

std::optional<PluralCategory> fromUnicodeName(const icu::UnicodeString& name) {
    std::string utf8;
    name.toUTF8String(utf8);
    return pluralCategoryFromName(utf8);
}

}  // namespace

std::string_view pluralCategoryName(PluralCategory category) {
    return PLURAL_CATEGORY_NAMES[static_cast<std::size_t>(category)];
}

std::optional<PluralCategory> pluralCategoryFromName(std::string_view name) {
    for (std::size_t i = 0; i < PLURAL_CATEGORY_NAMES.size(); ++i) {
        const std::string_view known = PLURAL_CATEGORY_NAMES[i];
        if (known.size() == name.size() && std::equal(known.begin(), known.end(), name.begin(), [](char a, char b) {
                return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
            })) {
            return static_cast<PluralCategory>(i);
        }
    }
    return std::nullopt;
}

PluralCategory pluralCategoryFor(std::string_view language, std::string_view region, std::int64_t quantity) {
    const icu::PluralRules& rules = rulesFor(language, region);
    // A double holds every count a screen shows exactly; past 2^53 the category is that of a neighbour.
    return fromUnicodeName(rules.select(static_cast<double>(quantity))).value_or(PluralCategory::OTHER);
}

std::vector<PluralCategory> pluralCategoriesOf(std::string_view language, std::string_view region) {
    const icu::PluralRules& rules = rulesFor(language, region);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::StringEnumeration> keywords(rules.getKeywords(status));
    std::vector<bool> used(PLURAL_CATEGORY_NAMES.size(), false);
    if (U_SUCCESS(status) && keywords != nullptr) {
        while (const icu::UnicodeString* keyword = keywords->snext(status)) {
            if (U_FAILURE(status)) {
                break;
            }
            if (auto category = fromUnicodeName(*keyword)) {
                used[static_cast<std::size_t>(*category)] = true;
            }
        }
    }
    std::vector<PluralCategory> categories;
    for (std::size_t i = 0; i < used.size(); ++i) {
        if (used[i]) {
            categories.push_back(static_cast<PluralCategory>(i));
        }
    }
    return categories;
}

}  // namespace orv::ui::resources
