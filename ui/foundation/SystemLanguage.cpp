#include "ui/foundation/SystemLanguage.hpp"

#include <string_view>

namespace orv::ui::foundation {

std::string preferredLanguageTag(const EnvironmentReader& readEnvironment) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = readEnvironment(name);
        if (value == nullptr)
            continue;
        std::string_view tag(value);
        // LANGUAGE lists languages by preference ("de:en"); its first non-empty entry is the preferred one.
        if (std::string_view(name) == "LANGUAGE") {
            while (!tag.empty() && tag.front() == ':')
                tag.remove_prefix(1);
            tag = tag.substr(0, tag.find(':'));
        }
        if (!tag.empty())
            return std::string(tag);
    }
    return "en";
}

resources::ResourceEnvironment systemResourceEnvironment(const EnvironmentReader& readEnvironment) {
    return resources::environmentForTag(preferredLanguageTag(readEnvironment));
}

}  // namespace orv::ui::foundation
