#pragma once

#include <string_view>

namespace orv::playback::api {

// What the GSF decoder factory uses to turn tags into track information.
struct GsfTags {
    static constexpr std::string_view SYSTEM = "Game Boy Advance";
    // Titles that only number a track; matched as a whole, ignoring ASCII letter case.
    static constexpr std::string_view GENERIC_TITLE_PATTERN =
        R"(^(?:(?:Unknown\s+)?(?:BGM|Jingle|ME|SE|SFX|Track|Song|Music|Sound|Fanfare)|Unknown)\s*#?\s*\d+$)";

    // Whether GENERIC_TITLE_PATTERN matches the whole title (such as "Track 12", "bgm#3", "Fanfare 2"); such a
    // title counts as none. A hand-written matcher: titles come from outside files.
    static bool isGenericTitle(std::string_view title);
};

}  // namespace orv::playback::api
