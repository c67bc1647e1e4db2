#pragma once

#include <optional>
#include <string>

#include "core/preferences/UserPreferences.hpp"
#include "platform/concurrent/Dispatcher.hpp"
#include "platform/concurrent/StateFlow.hpp"
#include "platform/concurrent/Subscription.hpp"

namespace orv::core::localization {

// The tag the app runs in: the stored pick (the preferences' languageTag) trimmed of white space, or
// `systemLanguage` when the pick is blank or none.
std::string appLanguageTag(const std::optional<std::string>& stored, const std::string& systemLanguage);

// The app language, one flow for everyone who shows text: the frame's resource environment, the catalog's names
// and the queue's titles. It is appLanguageTag of the current preferences and the system's preferred language
// (that language until the preferences are read) and changes only when the tag does. The service container holds
// the app's one instance.
// Thread affinity: any thread; the preferences are followed on `collector`.
class AppLanguageFlow {
  public:
    AppLanguageFlow(platform::concurrent::StateFlow<std::optional<preferences::UserPreferences>> current,
                    std::string systemLanguage, platform::concurrent::DispatcherPtr collector);
    AppLanguageFlow(const AppLanguageFlow&) = delete;
    AppLanguageFlow& operator=(const AppLanguageFlow&) = delete;

    platform::concurrent::StateFlow<std::string> language() const { return language_; }
    // The system's preferred language, the app language while no pick is stored.
    const std::string& systemLanguage() const { return systemLanguage_; }

  private:
    std::string systemLanguage_;
    platform::concurrent::MutableStateFlow<std::string> language_;
    platform::concurrent::Subscription following_;
};

}  // namespace orv::core::localization
