#include "core/database/CatalogDao.hpp"

#include <algorithm>

namespace orv::core::database {

namespace {
template <typename T, typename Insert>
void inChunks(const std::vector<T>& rows, Insert insert) {
    for (size_t start = 0; start < rows.size(); start += CatalogDao::INSERT_CHUNK) {
        size_t end = std::min(rows.size(), start + CatalogDao::INSERT_CHUNK);
        insert(std::vector<T>(rows.begin() + static_cast<std::ptrdiff_t>(start),
                              rows.begin() + static_cast<std::ptrdiff_t>(end)));
    }
}
}  // namespace

void CatalogDao::replaceCatalog(const CatalogContents& contents) {
    deleteTrackLocalizations();
    deleteTracks();
    deleteSources();
    deleteGameLocalizations();
    deleteGameAliases();
    deleteGameComposers();
    deleteComposerNames();
    deleteGames();
    deletePublishers();
    deleteDevelopers();
    deleteComposers();
    insertPublishers(contents.publishers);
    insertDevelopers(contents.developers);
    insertComposers(contents.composers);
    insertGames(contents.games);
    insertGameComposers(contents.gameComposers);
    insertSources(contents.sources);
    inChunks(contents.tracks, [this](const std::vector<TrackEntity>& chunk) { insertTracks(chunk); });
    insertGameLocalizations(contents.gameLocalizations);
    insertGameAliases(contents.gameAliases);
    inChunks(contents.trackLocalizations,
             [this](const std::vector<TrackLocalizationEntity>& chunk) { insertTrackLocalizations(chunk); });
    insertComposerNames(contents.composerNames);
}

}  // namespace orv::core::database
