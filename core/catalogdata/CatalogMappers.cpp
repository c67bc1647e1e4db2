/*
 * Builds model records from database rows, reading stored enum names without regard to case and
 * taking displayed names from CatalogNames. The composers that toGame receives are of the kind
 * toComposer makes; toTrack and toSource share regionOf. What happens without a chosen name
 * differs: a game falls back to its stored title, a composer gets an empty name and a track has no
 * title.
 */
#include "core/catalogdata/CatalogMappers.hpp"

#include "core/catalogdata/EntryNames.hpp"

namespace orv::core::catalogdata {

model::GameSystem systemOf(std::string_view name) {
    return gameSystemIgnoringCase(name).value_or(model::GameSystem::NES);
}

// An absent name and an unknown one give the same result, so a caller cannot tell them apart.
std::optional<model::Region> regionOf(const std::optional<std::string>& name) {
    if (!name)
        return std::nullopt;
    return regionIgnoringCase(*name);
}

model::Composer toComposer(const catalog::CatalogNames::Choice& choice, const std::string& id) {
    return {id, choice.name.value_or(""), choice.alternates};
}

model::Game toGame(const database::GameRow& row, std::vector<model::Composer> composers,
                   const catalog::CatalogNames& names) {
    const database::GameEntity& game = row.game;
    // Not const, so that the alternates can be moved into the result below.
    catalog::CatalogNames::Choice choice = names.game(game.id, game.title);
    model::Game result{
        .id = game.id,
        .title = choice.name.value_or(game.title),
        .system = systemOf(game.system),
        .releaseYear = game.releaseYear,
        .publisher = std::nullopt,
        .developer = std::nullopt,
        .composers = std::move(composers),
        .alternateTitles = std::move(choice.alternates),
        .trackCount = row.trackCount,
        .artwork = names.artwork(game.artwork),
    };
    // Needs both the id and the name that came with the row: an id whose name is absent leaves the
    // game without a publisher. The developer follows the same rule.
    if (game.publisherId && row.publisherName)
        result.publisher = model::Publisher{*game.publisherId, *row.publisherName};
    if (game.developerId && row.developerName)
        result.developer = model::Developer{*game.developerId, *row.developerName};
    return result;
}

// The game and source ids are the caller's and are not compared with the entity, so they have to
// belong to this track.
model::Track toTrack(const database::TrackEntity& entity, const catalog::CatalogNames& names, const std::string& gameId,
                     const std::string& sourceId) {
    // Localizations are looked up by the track's own id, and the stored title may itself be
    // absent.
    catalog::CatalogNames::Choice choice = names.choose(entity.title, names.trackLocalizations(entity.id), {});
    return model::Track{
        .id = entity.id,
        .gameId = gameId,
        .sourceId = sourceId,
        .subsongIndex = entity.subsongIndex,
        .position = entity.position,
        .title = std::move(choice.name),
        .lengthMs = entity.lengthMs,
        .fadeMs = entity.fadeMs,
        .alternateTitles = std::move(choice.alternates),
        .exclusiveRegion = regionOf(entity.exclusiveRegion),
    };
}

// An unknown format is replaced by a default, while an unknown region stays absent.
model::SoundtrackSource toSource(const database::SoundtrackSourceEntity& entity) {
    return model::SoundtrackSource{
        .id = entity.id,
        .gameId = entity.gameId,
        .fileName = entity.fileName,
        .sha256 = entity.sha256,
        .format = soundtrackFormatIgnoringCase(entity.format).value_or(model::SoundtrackFormat::NSF),
        .location = entity.location,
        .sourceUrl = entity.sourceUrl,
        .region = regionOf(entity.region),
        .verified = entity.verified,
    };
}

}  // namespace orv::core::catalogdata
