#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orv::core::catalog {

// Picks, for the app language, the name to show for a game, track or composer, the other names that stay
// searchable, and the one title picture to show. Built from the app language tag and the four localization
// lists of the catalog; immutable afterwards, so any thread may read it. A new instance replaces it when the
// language or a list changes.
class CatalogNames {
  public:
    // One localized name: a normalized language tag and the text.
    struct Localized {
        std::string language;
        std::string text;
        bool operator==(const Localized&) const = default;
    };

    struct Choice {
        // Absent only when the default was absent and nothing localized was chosen.
        std::optional<std::string> name;
        // Every other known name, without repeats.
        std::vector<std::string> alternates;
        bool operator==(const Choice&) const = default;
    };

    // Owner id -> its localized names (or aliases), in input order.
    using LocalizedTable = std::unordered_map<std::string, std::vector<Localized>>;
    using AliasTable = std::unordered_map<std::string, std::vector<std::string>>;

    // The rows are the catalog's localization rows as stored (languages already normalized by tagOf): game
    // localizations (gameId, language, title), game aliases (gameId, alias), track localizations (trackId,
    // language, title) and composer names (composerId, language, name). `language` is the app language in any
    // common form, possibly blank. Never fails.
    template <class GameLocalizations, class GameAliases, class TrackLocalizations, class ComposerNames>
    CatalogNames(std::string language, const GameLocalizations& gameLocalizations, const GameAliases& gameAliases,
                 const TrackLocalizations& trackLocalizations, const ComposerNames& composerNames)
        : CatalogNames(std::move(language)) {
        for (const auto& row : gameLocalizations)
            gameLocalizations_[row.gameId].push_back({row.language, row.title});
        for (const auto& row : gameAliases)
            gameAliases_[row.gameId].push_back(row.alias);
        for (const auto& row : trackLocalizations) {
            trackLocalizations_[row.trackId].push_back({row.language, row.title});
        }
        for (const auto& row : composerNames)
            composerNames_[row.composerId].push_back({row.language, row.name});
    }

    // A language alone, without localized names.
    explicit CatalogNames(std::string language);

    const std::string& language() const { return language_; }
    bool operator==(const CatalogNames&) const = default;
    // The normalized tags to try, best first; never empty, always ending with "en".
    const std::vector<std::string>& preferredTags() const { return preferredTags_; }

    Choice game(std::string_view gameId, std::string_view title) const;
    Choice composer(std::string_view composerId, std::string_view name) const;
    // The track mapper calls this with the track's stored title and trackLocalizations(trackId).
    Choice choose(const std::optional<std::string>& defaultName, const std::vector<Localized>& localized,
                  const std::vector<std::string>& aliases) const;
    const std::vector<Localized>& trackLocalizations(std::string_view trackId) const;

    // The location of the picture to show for the app language from a stored artwork string, or nothing.
    std::optional<std::string> artwork(const std::optional<std::string>& encoded) const;

    // The one normalization of language tags: trimmed, lower case, "_" as "-", empty subtags dropped; Chinese
    // becomes "zh-tw" (traditional markers tw, hk, mo, hant, tested first), "zh-cn" (cn, sg, my, hans) or
    // "zh". A blank tag gives "".
    static std::string tagOf(std::string_view tag);

  private:
    std::string language_;
    std::vector<std::string> preferredTags_;
    LocalizedTable gameLocalizations_;
    AliasTable gameAliases_;
    LocalizedTable trackLocalizations_;
    LocalizedTable composerNames_;
};

}  // namespace orv::core::catalog
