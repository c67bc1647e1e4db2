#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog/CatalogNames.hpp"
#include "core/database/CatalogEntities.hpp"
#include "core/model/Composer.hpp"
#include "core/model/Game.hpp"
#include "core/model/GameSystem.hpp"
#include "core/model/Region.hpp"
#include "core/model/SoundtrackSource.hpp"
#include "core/model/Track.hpp"

namespace orv::core::catalogdata {

// Rows of catalog.db turned into the catalog's records, with names chosen for the app language. Stored texts
// that name no system, format or region read as NES, NSF and no region. Stateless; any thread.

model::GameSystem systemOf(std::string_view name);
std::optional<model::Region> regionOf(const std::optional<std::string>& name);
model::Composer toComposer(const catalog::CatalogNames::Choice& choice, const std::string& id);
model::Game toGame(const database::GameRow& row, std::vector<model::Composer> composers,
                   const catalog::CatalogNames& names);
model::Track toTrack(const database::TrackEntity& entity, const catalog::CatalogNames& names, const std::string& gameId,
                     const std::string& sourceId);
model::SoundtrackSource toSource(const database::SoundtrackSourceEntity& entity);

}  // namespace orv::core::catalogdata
