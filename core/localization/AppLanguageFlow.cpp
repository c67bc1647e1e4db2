#include "core/localization/AppLanguageFlow.hpp"

#include "platform/text/Trim.hpp"

namespace orv::core::localization {

namespace {

std::string tagOf(const std::optional<preferences::UserPreferences>& preferences, const std::string& system) {
    return appLanguageTag(preferences ? preferences->languageTag : std::nullopt, system);
}

}  // namespace

std::string appLanguageTag(const std::optional<std::string>& stored, const std::string& systemLanguage) {
    const std::string_view trimmed = stored ? platform::text::trim(*stored) : std::string_view{};
    return trimmed.empty() ? systemLanguage : std::string(trimmed);
}

AppLanguageFlow::AppLanguageFlow(platform::concurrent::StateFlow<std::optional<preferences::UserPreferences>> current,
                                 std::string systemLanguage, platform::concurrent::DispatcherPtr collector)
    : systemLanguage_(std::move(systemLanguage)), language_(tagOf(current.value(), systemLanguage_)) {
    following_ = current.collect(std::move(collector), [language = language_, system = systemLanguage_](
                                                           const std::optional<preferences::UserPreferences>& now) {
        language.setValue(tagOf(now, system));
    });
}

}  // namespace orv::core::localization
