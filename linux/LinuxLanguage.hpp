#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "linux/Environment.hpp"

namespace orv::linux {

// The desktop's side of the app language: the system's preferred language, read from the environment. The
// language the app runs in is core::localization::AppLanguageFlow (the user's pick in the preferences, else this);
// the desktop has no per-program override to write. Stateless but for the lookup; any thread.
class LinuxLanguage {
  public:
    explicit LinuxLanguage(EnvironmentLookup environment = systemEnvironment());

    // The system's first preferred language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) as a BCP 47 tag without
    // encoding or modifier ("de_AT.UTF-8@euro" -> "de-AT"); "C", "POSIX", an empty tag or none give "en".
    std::string preferred() const;

  private:
    EnvironmentLookup environment_;
};

// The tag of a POSIX locale name in the app's one form (platform::text::normalizedLanguageTag: "de_AT.UTF-8@euro"
// -> "de-AT"); "C", "POSIX", an empty name and any other name of no language give "en".
std::string languageTagOfLocale(std::string_view locale);

}  // namespace orv::linux
