#pragma once

#include <functional>
#include <string>

#include "ui/resources/ResourceEnvironment.hpp"

namespace orv::ui::foundation {

// Reads one environment variable; nullptr when it is not set.
using EnvironmentReader = std::function<const char*(const char* name)>;

// The user's preferred language as the system states it: the first set, non-empty one of LANGUAGE (its first
// non-empty entry of a colon-separated list), LC_ALL, LC_MESSAGES and LANG, as written ("de_AT.UTF-8", "C"); "en" when
// none is set.
std::string preferredLanguageTag(const EnvironmentReader& readEnvironment);

// The resource environment of that language ("C"/"POSIX" -> en; Chinese tags normalised to zh-CN or zh-TW); the
// theme and density are left at their defaults for the caller to set.
resources::ResourceEnvironment systemResourceEnvironment(const EnvironmentReader& readEnvironment);

}  // namespace orv::ui::foundation
