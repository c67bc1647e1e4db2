#pragma once

#include "core/catalog/CatalogLog.hpp"
#include "core/catalogdata/CatalogRepository.hpp"
#include "core/model/Game.hpp"
#include "core/preferences/PreferencesRepository.hpp"
#include "platform/concurrent/Dispatcher.hpp"
#include "platform/concurrent/Scope.hpp"
#include "platform/concurrent/StateFlow.hpp"
#include "services/library/FetchedPictures.hpp"
#include "services/pictures/PictureDownloader.hpp"
#include "services/pictures/TitleScreenFinder.hpp"
#include "services/pictures/UnmatchedTitles.hpp"

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace orv::services::pictures {

// Keeps the title pictures of the games made from the user's own files in step with the catalog and the
// "fetch pictures" setting. While it is on, every such game without artwork is looked up once per process in
// the bundle's name lists, its picture downloaded and stored as "<game id>.png", pictures of games that left are
// removed, and the catalog is refreshed so that it shows them. A game the lists do not name is kept as such between
// launches (UnmatchedTitles) and not looked up again while its title, system and system's lists stay as they are.
// Switched off, every fetched picture goes and the catalog is refreshed. One pass at a time on the IO pool, always for
// the newest setting and games (a pass waiting for its turn is replaced by a newer one); nothing else changes the
// pictures.
// Thread affinity: built on any thread; its work runs on the IO pool for as long as its scope lives.
class PictureFetcher {
  public:
    struct Collaborators {
        std::shared_ptr<core::catalogdata::CatalogRepository> catalog;
        std::shared_ptr<core::preferences::PreferencesRepository> preferences;
        std::shared_ptr<library::FetchedPictures> pictures;
        std::shared_ptr<TitleScreenFinder> finder;
        // The games the lists did not name at earlier launches.
        std::shared_ptr<UnmatchedTitles> unmatched;
        std::shared_ptr<PictureDownloader> downloader;
        // The app's language tag; its value at each lookup chooses among a title's releases.
        platform::concurrent::StateFlow<std::string> language;
        // Brings the catalog in step with the music sources (the catalog refresher).
        std::function<void(std::stop_token)> refresh;
        std::shared_ptr<core::catalog::CatalogLog> log;
        // Where the collector runs; its cancellation ends the collector and stops a running pass.
        platform::concurrent::Scope* scope = nullptr;
        platform::concurrent::DispatcherPtr io;
    };

    // Starts the collector on the scope at once.
    explicit PictureFetcher(Collaborators with);

    // The passes and the set of games tried; internal to the fetcher.
    class Passes;

  private:
    std::shared_ptr<Passes> passes_;
};

}  // namespace orv::services::pictures
