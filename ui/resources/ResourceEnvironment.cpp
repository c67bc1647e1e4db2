/*
 * Converts between a language tag and the fields a lookup chooses its item by. Reading starts from
 * English and overwrites language, script and region together, once both the normaliser and ICU
 * have accepted the tag, so a failure leaves plain "en" and not a half-filled environment. Writing
 * joins the non-empty fields with hyphens.
 */
#include "ui/resources/ResourceEnvironment.hpp"

#include <unicode/locid.h>

#include <string>

#include "platform/text/LanguageTag.hpp"

namespace orv::ui::resources {

ResourceEnvironment environmentForTag(std::string_view languageTag) {
    ResourceEnvironment environment;
    environment.language = "en";
    // The app's one form of the tag: a POSIX name's encoding and modifier dropped, Chinese as zh-CN or zh-TW.
    const std::string tag = platform::text::normalizedLanguageTag(languageTag);
    if (tag.empty())
        return environment;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    if (U_FAILURE(status) || locale.isBogus() || std::string(locale.getLanguage()).empty())
        return environment;
    environment.language = locale.getLanguage();
    environment.script = locale.getScript();
    environment.region = locale.getCountry();
    return environment;
}

std::string languageTagOf(const ResourceEnvironment& environment) {
    std::string tag = environment.language;
    for (const std::string* part : {&environment.script, &environment.region}) {
        // Skipping an empty part avoids a doubled hyphen: language "zh", no script and region "TW"
        // give "zh-TW", not "zh--TW".
        if (!part->empty())
            tag += "-" + *part;
    }
    return tag;
}

}  // namespace orv::ui::resources
