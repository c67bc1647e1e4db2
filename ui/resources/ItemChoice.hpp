#pragma once

#include "ui/resources/LocalizedResource.hpp"
#include "ui/resources/ResourceEnvironment.hpp"

#include <span>
#include <string_view>

namespace orv::ui::resources {

// The item of a resource for an environment: the item of the current language and region, else the one of
// the language without a region, else the default item (no qualifiers). Throws ResourceError naming `id`
// when no item or more than one is left, which only faulty generated tables can cause.
const LocaleEntry& chooseItem(std::string_view id, std::span<const LocaleEntry> items,
                              const ResourceEnvironment& environment);

}  // namespace orv::ui::resources
