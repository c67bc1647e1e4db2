#include "ui/resources/ResourceEnvironment.hpp"

#include <unicode/locid.h>

#include <string>

#include "platform/text/LanguageTag.hpp"

namespace orv::ui::resources {

ResourceEnvironment environmentForTag(std::string_view languageTag) {
    ResourceEnvironment environment;
    environment.language = "en";
    std::string tag(languageTag);
    // POSIX locale names carry an encoding or modifier ("de_DE.UTF-8@euro") that is no part of the tag.
    if (const auto cut = tag.find_first_of(".@"); cut != std::string::npos) {
        tag.resize(cut);
    }
    if (tag.empty() || tag == "C" || tag == "POSIX") {
        return environment;
    }
    UErrorCode status = U_ZERO_ERROR;
    // "de_AT" (a POSIX locale name) is no BCP 47 tag but ICU's own form.
    icu::Locale locale = tag.find('_') != std::string::npos ? icu::Locale::createCanonical(tag.c_str())
                                                            : icu::Locale::forLanguageTag(tag, status);
    if (U_FAILURE(status) || locale.isBogus() || std::string(locale.getLanguage()).empty()) {
        return environment;
    }
    environment.language = locale.getLanguage();
    environment.script = locale.getScript();
    environment.region = locale.getCountry();
    if (environment.language == "zh") {
        // "zh-CN" or "zh-TW": the region says which of the two Chinese the texts are in.
        const std::string normal =
            platform::text::normalizedLanguageTag("zh-" + environment.script + "-" + environment.region);
        environment.script.clear();
        environment.region = normal.substr(normal.find('-') + 1);
    }
    return environment;
}

}  // namespace orv::ui::resources
