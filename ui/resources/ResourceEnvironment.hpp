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

// Splits a language tag (BCP 47 or a POSIX locale name: "de-AT", "zh_Hant_TW", "pt_BR.UTF-8") into language,
// script and region: the tag is read through platform::text::normalizedLanguageTag (so Chinese is zh-CN or zh-TW),
// then by ICU. An empty, "C" or "POSIX" tag, or one neither can read, gives "en".
ResourceEnvironment environmentForTag(std::string_view languageTag);

// The environment's language as a tag: the language, then the script and the region when they are given
// ("de", "zh-TW", "sr-Latn-RS").
std::string languageTagOf(const ResourceEnvironment& environment);

}  // namespace orv::ui::resources
