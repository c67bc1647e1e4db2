#include "ui/resources/ItemChoice.hpp"

#include "ui/resources/ResourceError.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace orv::ui::resources {
namespace {

using Items = std::vector<const LocaleEntry*>;

bool hasLanguage(const LocaleEntry& item, const std::string& language) {
    return std::ranges::any_of(item.qualifiers, [&](const Qualifier& qualifier) {
        const auto* lang = std::get_if<LanguageQualifier>(&qualifier);
        return lang != nullptr && lang->language == language;
    });
}

template <typename Kind>
bool hasKind(const LocaleEntry& item) {
    return std::ranges::any_of(item.qualifiers,
                               [](const Qualifier& qualifier) { return std::holds_alternative<Kind>(qualifier); });
}

// The items carrying the region; failing that, the items carrying no region at all.
Items narrowByRegion(const Items& items, const std::string& region) {
    Items withRegion;
    Items withoutRegion;
    for (const LocaleEntry* item : items) {
        const bool carries = std::ranges::any_of(item->qualifiers, [&](const Qualifier& qualifier) {
            const auto* reg = std::get_if<RegionQualifier>(&qualifier);
            return reg != nullptr && reg->region == region;
        });
        if (carries) {
            withRegion.push_back(item);
        } else if (!hasKind<RegionQualifier>(*item)) {
            withoutRegion.push_back(item);
        }
    }
    return withRegion.empty() ? withoutRegion : withRegion;
}

Items candidates(std::span<const LocaleEntry> items, const ResourceEnvironment& environment) {
    Items defaults;
    Items ofLanguage;
    for (const LocaleEntry& item : items) {
        if (item.qualifiers.empty()) {
            defaults.push_back(&item);
        }
        if (hasLanguage(item, environment.language)) {
            ofLanguage.push_back(&item);
        }
    }
    if (ofLanguage.empty()) {
        return defaults;
    }
    // No qualifier kind of this toolkit names a script, so the items of the current script are none and
    // every item of the language counts as one without a script.
    if (Items narrowed = narrowByRegion(ofLanguage, environment.region); !narrowed.empty()) {
        return narrowed;
    }
    if (environment.script.empty()) {
        if (Items narrowed = narrowByRegion(ofLanguage, environment.region); !narrowed.empty()) {
            return narrowed;
        }
    }
    return defaults;
}

}  // namespace

const LocaleEntry& chooseItem(std::string_view id, std::span<const LocaleEntry> items,
                              const ResourceEnvironment& environment) {
    // Narrowing by theme and density would come here; no item carries those qualifiers.
    const Items result = candidates(items, environment);
    if (result.size() != 1) {
        throw ResourceError("Resource " + std::string(id) + " has " + std::to_string(result.size()) +
                            " items for the environment " + environment.language + "-" + environment.script + "-" +
                            environment.region + " instead of one");
    }
    return *result.front();
}

}  // namespace orv::ui::resources
