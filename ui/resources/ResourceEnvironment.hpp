#pragma once

#include <string>
#include <string_view>

namespace orv::ui::resources {

// What a lookup chooses its item by. `language` is lower case ("zh"), `script` title case ("Hant") or
// empty, `region` upper case ("TW") or empty. No item of this program carries a theme or density
// qualifier, so those two never change a choice; they are kept for the composition local.
struct ResourceEnvironment {
    std::string language{};
    std::string script{};
    std::string region{};
    bool darkTheme = false;
    int density = 1;

    bool operator==(const ResourceEnvironment&) const = default;
};

// Splits a BCP 47 tag ("de-AT", "zh_Hant_TW", "pt-BR") into language, script and region through ICU.
// A Chinese tag is normalised first: script Hant or region TW, HK or MO give zh-TW, every other zh gives
// zh-CN. An empty, "C" or "POSIX" tag, or one ICU cannot read, gives "en".
ResourceEnvironment environmentForTag(std::string_view languageTag);

}  // namespace orv::ui::resources
