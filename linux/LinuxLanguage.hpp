#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "linux/Environment.hpp"
#include "platform/concurrent/StateFlow.hpp"

namespace orv::linux {

// The language the app runs in. The user's choice lives in the preferences (`languageTag`); the desktop has no
// per-program override to write, so apply() only publishes: the trimmed code, or the system's preferred
// language when the code is blank or none. Nothing is stored. The service container (di::LinuxModule) holds the
// app's one instance; there is no process-wide one.
// Thread affinity: apply() on the main thread; language() may be read and collected from any thread.
class LinuxLanguage {
  public:
    explicit LinuxLanguage(EnvironmentLookup environment = systemEnvironment());

    void apply(const std::optional<std::string>& code);
    platform::concurrent::StateFlow<std::string> language() const { return language_; }

    // The system's first preferred language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) as a BCP 47 tag without
    // encoding or modifier ("de_AT.UTF-8@euro" -> "de-AT"); "C", "POSIX", an empty tag or none give "en".
    std::string preferred() const;

  private:
    EnvironmentLookup environment_;
    platform::concurrent::MutableStateFlow<std::string> language_;
};

// The tag of a POSIX locale name: encoding (".UTF-8") and modifier ("@euro") dropped, "_" written as "-";
// "C", "POSIX" and an empty name give "en".
std::string languageTagOfLocale(std::string_view locale);

}  // namespace orv::linux
