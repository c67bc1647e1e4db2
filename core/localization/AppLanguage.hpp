#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace orv::core::localization {

// The languages the app can run in, in the order the settings list them. Frozen: `tag` is what the
// preferences store for the user's pick.
enum class AppLanguage {
    ENGLISH,
    ENGLISH_UK,
    JAPANESE,
    FRENCH,
    SPANISH,
    GERMAN,
    KOREAN,
    PORTUGUESE,
    CHINESE_SIMPLIFIED,
    CHINESE_TRADITIONAL,
};

// Every entry in declaration order.
inline constexpr std::array<AppLanguage, 10> APP_LANGUAGES{
    AppLanguage::ENGLISH,
    AppLanguage::ENGLISH_UK,
    AppLanguage::JAPANESE,
    AppLanguage::FRENCH,
    AppLanguage::SPANISH,
    AppLanguage::GERMAN,
    AppLanguage::KOREAN,
    AppLanguage::PORTUGUESE,
    AppLanguage::CHINESE_SIMPLIFIED,
    AppLanguage::CHINESE_TRADITIONAL,
};

// The stored language tag: "en", "en-GB", "ja", ..., "zh-CN", "zh-TW".
std::string_view tag(AppLanguage language);
// The language's name written in that language ("Deutsch", "日本語").
std::string_view nativeName(AppLanguage language);
// The entry name ("ENGLISH_UK"), the language's text form.
std::string_view name(AppLanguage language);

// The entry a language tag stands for, or none (follow the system's language). The tag is read through
// platform::text::normalizedLanguageTag: "zh-TW" is traditional Chinese, "zh-CN" simplified; "en" with a "GB"
// region is British English; another language matches an entry only by its language piece ("de-AT" is German,
// "it" is none).
std::optional<AppLanguage> fromTag(std::optional<std::string_view> languageTag);

}  // namespace orv::core::localization
