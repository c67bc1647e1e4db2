// The system's preferred language as the app reads it.
#include "linux/LinuxLanguage.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orv::linux {
namespace {

// Holds its own copy of the map inside the returned function, so lookups stay valid however long
// the caller's table lives. A variable missing from the map reads as nullopt, while one set to ""
// reads as an empty string.
EnvironmentLookup environmentOf(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
        auto found = values.find(name);
        if (found == values.end())
            return std::nullopt;
        return found->second;
    };
}

// An empty LANGUAGE is passed over for LC_ALL, and LC_MESSAGES goes before LANG. Encoding and
// modifier are dropped: "de_AT.UTF-8@euro" gives "de-AT". Hong Kong's Chinese is answered with the
// tag for Taiwan.
TEST(LinuxLanguageTest, PreferredLanguageIsTheFirstSystemLanguageAsATag) {
    const struct {
        std::map<std::string, std::string> environment;
        std::string preferred;
    } cases[] = {
        {{}, "en"},
        {{{"LANG", "C"}}, "en"},
        {{{"LANG", "POSIX"}}, "en"},
        {{{"LANG", "C.UTF-8"}}, "en"},
        {{{"LANG", "de_AT.UTF-8@euro"}}, "de-AT"},
        {{{"LANG", "ja_JP.UTF-8"}, {"LC_MESSAGES", "pt_BR"}}, "pt-BR"},
        {{{"LANGUAGE", "fr:de"}, {"LANG", "ja_JP.UTF-8"}}, "fr"},
        {{{"LANGUAGE", ""}, {"LC_ALL", "zh_TW.UTF-8"}}, "zh-TW"},
        {{{"LANG", "zh_HK.UTF-8"}}, "zh-TW"},
        {{{"LANG", "sr_rs@latin"}}, "sr-RS"},
    };
    for (const auto& c : cases) {
        LinuxLanguage language(environmentOf(c.environment));
        EXPECT_EQ(language.preferred(), c.preferred);
    }
}

}  // namespace
}  // namespace orv::linux
