#include "linux/LinuxLanguage.hpp"

#include <algorithm>

#include "platform/text/Trim.hpp"
#include "ui/foundation/SystemLanguage.hpp"

namespace orv::linux {

std::string languageTagOfLocale(std::string_view locale) {
    locale = locale.substr(0, std::min(locale.find('.'), locale.find('@')));
    if (locale.empty() || locale == "C" || locale == "POSIX")
        return "en";
    std::string tag(locale);
    std::replace(tag.begin(), tag.end(), '_', '-');
    return tag;
}

LinuxLanguage::LinuxLanguage(EnvironmentLookup environment)
    : environment_(std::move(environment)), language_(preferred()) {}

std::string LinuxLanguage::preferred() const {
    // The reader hands out pointers: the looked-up values stay alive for the call.
    std::vector<std::string> values;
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

void LinuxLanguage::apply(const std::optional<std::string>& code) {
    std::string_view trimmed = code ? platform::text::trim(*code) : std::string_view{};
    language_.setValue(trimmed.empty() ? preferred() : std::string(trimmed));
}

}  // namespace orv::linux
