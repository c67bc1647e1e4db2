#include "core/localization/AppLanguage.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text/LanguageTag.hpp"

namespace orv::core::localization {
namespace {

struct Entry {
    std::string_view name;
    std::string_view tag;
    std::string_view nativeName;
};

// Indexed by the enumeration.
constexpr std::array<Entry, APP_LANGUAGES.size()> ENTRIES{{
    {"ENGLISH", "en", "English"},
    {"ENGLISH_UK", "en-GB", "English (UK)"},
    {"JAPANESE", "ja", "日本語"},
    {"FRENCH", "fr", "Français"},
    {"SPANISH", "es", "Español"},
    {"GERMAN", "de", "Deutsch"},
    {"KOREAN", "ko", "한국어"},
    {"PORTUGUESE", "pt", "Português"},
    {"CHINESE_SIMPLIFIED", "zh-CN", "简体中文"},
    {"CHINESE_TRADITIONAL", "zh-TW", "繁體中文"},
}};

const Entry& entryOf(AppLanguage language) {
    return ENTRIES[static_cast<std::size_t>(language)];
}

}  // namespace

std::string_view tag(AppLanguage language) {
    return entryOf(language).tag;
}

std::string_view nativeName(AppLanguage language) {
    return entryOf(language).nativeName;
}

std::string_view name(AppLanguage language) {
    return entryOf(language).name;
}

std::optional<AppLanguage> fromTag(std::optional<std::string_view> languageTag) {
    if (!languageTag) {
        return std::nullopt;
    }
    const std::string normal = platform::text::normalizedLanguageTag(*languageTag);
    if (normal.empty()) {
        return std::nullopt;
    }
    if (normal == tag(AppLanguage::CHINESE_TRADITIONAL)) {
        return AppLanguage::CHINESE_TRADITIONAL;
    }
    if (normal == tag(AppLanguage::CHINESE_SIMPLIFIED)) {
        return AppLanguage::CHINESE_SIMPLIFIED;
    }
    const std::vector<std::string> pieces = platform::text::languageTagSubtags(normal);
    const std::string& language = pieces.front();
    const auto hasSubtag = [&](auto&& matches) { return std::any_of(pieces.begin() + 1, pieces.end(), matches); };
    if (language == "en") {
        return hasSubtag([](const std::string& piece) { return piece == "gb"; }) ? AppLanguage::ENGLISH_UK
                                                                                 : AppLanguage::ENGLISH;
    }
    for (const AppLanguage entry : APP_LANGUAGES) {
        if (tag(entry) == language) {
            return entry;
        }
    }
    return std::nullopt;
}

}  // namespace orv::core::localization
