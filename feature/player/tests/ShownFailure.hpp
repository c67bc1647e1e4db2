#pragma once

#include <string>

#include "design/component/tests/ComponentHost.hpp"
#include "feature/player/FailureText.hpp"

namespace orv::feature::player::testing {

// The words the screens show for `error` in `language`: failureText inside a composition of `host`.
inline std::string shownFailure(design::component::testing::ComponentHost& host,
                                const playback::api::PlaybackError& error, const std::string& language) {
    std::string text;
    host.setLanguage(language);
    host.setContent([&] { text = failureText(error); });
    host.tester.waitForIdle();
    return text;
}

}  // namespace orv::feature::player::testing
