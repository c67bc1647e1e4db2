#pragma once

#include "core/catalog/SoundtrackFileStore.hpp"
#include "playback/api/AudioSourceLoader.hpp"
#include "services/library/AddOnLibrary.hpp"
#include "services/library/BundledMusic.hpp"
#include "services/library/FetchedPictures.hpp"
#include "services/library/MusicFolder.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace orv::services::library {

// Where every playable file lives: the built-in music, the imported-music folder, the installed packs and the
// fetched pictures behind the catalog's store interface, and the loader of a track's file with its GSF
// libraries. A file is known by its listed name: a built-in or imported file's own name (an imported file
// hides a built-in one of the same name), or "<pack id>/<file>" for a file directly in a pack's "nsf" folder.
// Locations: "imported:<name>", "addon:<id>/nsf/<file>", and the built-in source's own.
// No state and no lock: every call asks the sources afresh (a store for one run asks its one look at the
// imported-music folder); calls may run at the same time. Blocking file work for the IO pool; failures of the
// sources are thrown on unchanged.
class LibrarySoundtrackStore final : public core::catalog::SoundtrackFileStore,
                                     public playback::api::AudioSourceLoader {
  public:
    static constexpr std::string_view IMPORTED_PREFIX = "imported:";
    static constexpr std::string_view FETCHED_PREFIX = "fetched:";
    // Levels of libraries below a song that are read; a library named deeper fails the load.
    static constexpr int MAX_LIBRARY_DEPTH = 8;

    LibrarySoundtrackStore(std::shared_ptr<BundledMusic> builtIn, std::shared_ptr<MusicFolder> musicFolder,
                           std::shared_ptr<AddOnLibrary> addOns, std::shared_ptr<FetchedPictures> pictures);

    // "<built-in version>+<imported folder version>+<packs version>+<pictures version>", every part present.
    std::string contentVersion() override;
    // The built-in manifests, then each installed pack's manifest.json; an unreadable one is passed over.
    void forEachManifest(const std::function<void(const std::string&)>& block) override;
    // "<pack id>/<file>" -> SHA-256 from each pack's checksums.json that parses.
    std::unordered_map<std::string, std::string> knownChecksums() override;
    // Artwork key -> location: the built-in artwork over pack artwork (a later pack over an earlier one) over
    // fetched pictures.
    std::map<std::string, std::string> listArtwork() override;
    // The imported files' stamps (MusicFolder::stamps); the built-in and pack files have none.
    core::catalog::FileStamps fileStamps() override;
    // The built-in names that no imported file hides, the imported names, the pack names; no library files.
    std::vector<std::string> listFiles() override;
    // One sentence per imported music file whose name is not plain.
    std::vector<std::string> skippedFiles() override;
    std::string locationOf(const std::string& fileName) override;
    std::vector<std::uint8_t> read(const std::string& fileName) override;
    std::vector<std::string> readManifests() override;
    // The playlist kept with an imported file; none for any other name.
    std::optional<std::string> readPlaylist(const std::string& fileName) override;
    // The same sources with the imported-music folder looked at once (MusicFolder::listedOnce), where it can be.
    std::unique_ptr<core::catalog::SoundtrackFileStore> forOneRun() override;

    // The file at the reference's location; a GSF song naming libraries comes as a source bundle of the song
    // and its libraries (found next to the song, read once each, depth first, at most MAX_LIBRARY_DEPTH levels
    // below it). std::invalid_argument "Not an add-on's file: <location>", "A song names a library that is no
    // file: <name>" and "A song's libraries nest deeper than 8 levels: <name>"; a file (song or library) that is
    // not there as AudioDecodeException FILE_GONE with the source's sentence ("No added file '<name>'") and its
    // IoError as the cause; a source's own failure else.
    std::vector<std::uint8_t> load(const playback::api::AudioSourceRef& source) override;

    // Every name the built-in source lists, libraries included.
    std::set<std::string> bundledNames();

  private:
    using LibraryMap = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

    std::optional<std::vector<std::uint8_t>> readOrNull(const std::string& id, std::string_view path);
    std::optional<std::string> packManifest(const std::string& id);
    std::vector<std::uint8_t> loadSong(const playback::api::AudioSourceRef& source);
    std::vector<std::uint8_t> loadFile(const playback::api::AudioSourceRef& source, const std::string& location);
    void gather(const playback::api::AudioSourceRef& source, const std::vector<std::string>& names,
                LibraryMap& libraries, int depth);

    const std::shared_ptr<BundledMusic> builtIn_;
    const std::shared_ptr<MusicFolder> musicFolder_;
    const std::shared_ptr<AddOnLibrary> addOns_;
    const std::shared_ptr<FetchedPictures> pictures_;
};

}  // namespace orv::services::library
