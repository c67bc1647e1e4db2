#pragma once

#include <functional>
#include <optional>
#include <string>

#include "linux/LinuxLanguage.hpp"

namespace orv::linux {

// Runs the app's content in a language: at the first composition and whenever `code` changes it calls
// language.apply(code), provides the resource environment of the code (or of the system's preferred language when
// the code is none) and composes `content` keyed by the code, so a new code drops everything remembered below and
// every text is looked up again. Composable; main thread.
void ApplyLinuxLanguage(LinuxLanguage& language, const std::optional<std::string>& code,
                        const std::function<void()>& content);

}  // namespace orv::linux
