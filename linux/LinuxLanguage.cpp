/*
 * Finds the system's preferred language by passing environment values to the shared tag reader,
 * then normalizes its answer, with "en" when no language comes out.
 */
#include "linux/LinuxLanguage.hpp"

#include "platform/text/LanguageTag.hpp"
#include "ui/foundation/SystemLanguage.hpp"

namespace orv::linux {

std::string languageTagOfLocale(std::string_view locale) {
    std::string tag = platform::text::normalizedLanguageTag(locale);
    return tag.empty() ? "en" : tag;
}

LinuxLanguage::LinuxLanguage(EnvironmentLookup environment) : environment_(std::move(environment)) {}

std::string LinuxLanguage::preferred() const {
    // The reader hands out pointers: the looked-up values stay alive for the call.
    std::vector<std::string> values;
    // Room for the four variables up front: growing the vector would move the strings, and
    // pointers already handed out for short values, stored inside the string objects, would
    // dangle.
    values.reserve(4);
    std::string tag = ui::foundation::preferredLanguageTag([&](const char* name) -> const char* {
        auto value = environment_(name);
        if (!value)
            return nullptr;
        values.push_back(std::move(*value));
        return values.back().c_str();
    });
    return languageTagOfLocale(tag);
}

}  // namespace orv::linux
