// The library store holds only its four sources and keeps no state between calls: there are no states or
// transitions. Names resolve in a fixed order: a pack file's name first, then an imported name (the folder
// holds it), then the built-in source. Loading a GSF song gathers its libraries depth first into a map that
// belongs to that one call.
#include "services/library/LibrarySoundtrackStore.hpp"

#include "core/model/SoundtrackFormat.hpp"
#include "platform/files/IoError.hpp"
#include "platform/text/LowerCase.hpp"
#include "platform/text/Utf8.hpp"
#include "playback/api/AudioDecodeException.hpp"
#include "playback/api/SourceBundle.hpp"
#include "services/library/AddOnChecksums.hpp"
#include "services/library/AddOnFiles.hpp"
#include "services/library/FetchedPictureFiles.hpp"
#include "services/library/SongFiles.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

namespace orv::services::library {

namespace {

using playback::api::AudioSourceRef;

std::string textOf(const std::vector<std::uint8_t>& bytes) {
    return platform::text::toValidUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// (pack id, file) of a listed name that names a file directly in a pack's "nsf" folder.
std::optional<std::pair<std::string, std::string>> addOnFile(std::string_view name) {
    const auto slash = name.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const std::string_view id = name.substr(0, slash);
    const std::string_view file = name.substr(slash + 1);
    if (!AddOnFiles::isId(id) || !AddOnFiles::isSafePath(file) || file.find('/') != std::string_view::npos)
        return std::nullopt;
    return std::pair{std::string(id), std::string(file)};
}

std::string nsfPath(std::string_view file) {
    return std::string(AddOnFiles::nsfFolder) + "/" + std::string(file);
}

bool isLibrary(const std::string& name) {
    return core::model::ofLibraryName(name).has_value();
}

bool hasPictureExtension(std::string_view name) {
    const std::string lower = platform::text::lowercase(name);
    return std::any_of(AddOnFiles::pictureExtensions.begin(), AddOnFiles::pictureExtensions.end(),
                       [&](std::string_view extension) { return std::string_view(lower).ends_with(extension); });
}

std::string withoutExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

LibrarySoundtrackStore::LibrarySoundtrackStore(std::shared_ptr<BundledMusic> builtIn,
                                               std::shared_ptr<MusicFolder> musicFolder,
                                               std::shared_ptr<AddOnLibrary> addOns,
                                               std::shared_ptr<FetchedPictures> pictures)
    : builtIn_(std::move(builtIn)),
      musicFolder_(std::move(musicFolder)),
      addOns_(std::move(addOns)),
      pictures_(std::move(pictures)) {}

std::string LibrarySoundtrackStore::contentVersion() {
    return builtIn_->contentVersion() + "+" + musicFolder_->version() + "+" + addOns_->version() + "+" +
           pictures_->version();
}

std::optional<std::vector<std::uint8_t>> LibrarySoundtrackStore::readOrNull(const std::string& id,
                                                                            std::string_view path) {
    try {
        return addOns_->read(id, path);
    } catch (const std::exception&) {
        // A pack file that cannot be read contributes nothing; a cancellation is no std::exception.
        return std::nullopt;
    }
}

std::optional<std::string> LibrarySoundtrackStore::packManifest(const std::string& id) {
    const auto bytes = readOrNull(id, AddOnFiles::manifestFile);
    if (!bytes)
        return std::nullopt;
    return textOf(*bytes);
}

std::vector<std::string> LibrarySoundtrackStore::readManifests() {
    std::vector<std::string> texts = builtIn_->readManifests();
    for (const auto& pack : addOns_->installed()) {
        if (auto text = packManifest(pack.id))
            texts.push_back(std::move(*text));
    }
    return texts;
}

void LibrarySoundtrackStore::forEachManifest(const std::function<void(const std::string&)>& block) {
    builtIn_->forEachManifest(block);
    for (const auto& pack : addOns_->installed()) {
        if (const auto text = packManifest(pack.id))
            block(*text);
    }
}

std::unordered_map<std::string, std::string> LibrarySoundtrackStore::knownChecksums() {
    std::unordered_map<std::string, std::string> known;
    for (const auto& pack : addOns_->installed()) {
        const auto bytes = readOrNull(pack.id, AddOnFiles::checksumsFile);
        if (!bytes)
            continue;
        const auto digests = AddOnChecksums::parse(textOf(*bytes));
        if (!digests)
            continue;
        for (const auto& [file, digest] : *digests)
            known[pack.id + "/" + file] = digest;
    }
    return known;
}

std::map<std::string, std::string> LibrarySoundtrackStore::listArtwork() {
    std::map<std::string, std::string> artwork;
    std::vector<std::string> fetched = pictures_->list();
    std::erase_if(fetched, [](const std::string& name) { return !FetchedPictureFiles::isName(name); });
    std::sort(fetched.begin(), fetched.end());
    for (const auto& name : fetched)
        artwork[withoutExtension(name)] = FetchedPictureFiles::location(name);

    for (const auto& pack : addOns_->installed()) {
        std::vector<std::string> names = addOns_->list(pack.id, AddOnFiles::artworkFolder);
        std::sort(names.begin(), names.end());
        for (const auto& name : names) {
            if (hasPictureExtension(name))
                artwork[withoutExtension(name)] =
                    AddOnFiles::location(pack.id, std::string(AddOnFiles::artworkFolder) + "/" + name);
        }
    }

    for (auto& [key, location] : builtIn_->listArtwork())
        artwork[key] = std::move(location);
    return artwork;
}

std::vector<std::string> LibrarySoundtrackStore::listFiles() {
    // The folder lists no libraries. A built-in tune is hidden by an imported file of its name: the folder holds
    // it (asked per built-in name, which are few; imported names can be many).
    std::vector<std::string> names;
    for (auto& name : builtIn_->listFiles()) {
        if (!isLibrary(name) && !(core::model::ofFileName(name) && musicFolder_->has(name)))
            names.push_back(std::move(name));
    }
    for (auto& file : musicFolder_->list())
        names.push_back(std::move(file.name));

    for (const auto& pack : addOns_->installed()) {
        for (const auto& name : addOns_->list(pack.id, AddOnFiles::nsfFolder)) {
            if (core::model::ofFileName(name))
                names.push_back(pack.id + "/" + name);
        }
    }
    return names;
}

core::catalog::FileStamps LibrarySoundtrackStore::fileStamps() {
    return musicFolder_->stamps();
}

std::vector<std::string> LibrarySoundtrackStore::skippedFiles() {
    std::vector<std::string> sentences;
    for (const auto& name : musicFolder_->unplainNames())
        sentences.push_back(name +
                            " is an imported file under a name that is not plain (not UTF-8, or a control "
                            "character); skipped");
    return sentences;
}

std::string LibrarySoundtrackStore::locationOf(const std::string& fileName) {
    if (const auto pack = addOnFile(fileName))
        return AddOnFiles::location(pack->first, nsfPath(pack->second));
    if (musicFolder_->has(fileName))
        return std::string(IMPORTED_PREFIX) + fileName;
    return builtIn_->locationOf(fileName);
}

std::vector<std::uint8_t> LibrarySoundtrackStore::read(const std::string& fileName) {
    if (const auto pack = addOnFile(fileName))
        return addOns_->read(pack->first, nsfPath(pack->second));
    if (auto imported = musicFolder_->readIfThere(fileName))
        return std::move(*imported);
    return builtIn_->read(fileName);
}

std::optional<std::string> LibrarySoundtrackStore::readPlaylist(const std::string& fileName) {
    if (addOnFile(fileName))
        return std::nullopt;
    // Most files have no playlist, so that look comes first; a playlist counts only beside its imported file.
    auto text = musicFolder_->readPlaylist(fileName);
    if (!text || !musicFolder_->has(fileName))
        return std::nullopt;
    return text;
}

std::unique_ptr<core::catalog::SoundtrackFileStore> LibrarySoundtrackStore::forOneRun() {
    std::shared_ptr<MusicFolder> listed = musicFolder_->listedOnce();
    if (listed == nullptr)
        return nullptr;
    return std::make_unique<LibrarySoundtrackStore>(builtIn_, std::move(listed), addOns_, pictures_);
}

std::set<std::string> LibrarySoundtrackStore::bundledNames() {
    const std::vector<std::string> names = builtIn_->listFiles();
    return {names.begin(), names.end()};
}

std::vector<std::uint8_t> LibrarySoundtrackStore::loadFile(const AudioSourceRef& source, const std::string& location) {
    const std::string_view text = location;
    if (text.starts_with(AddOnFiles::locationPrefix)) {
        const auto parsed = AddOnFiles::parse(text);
        if (!parsed)
            throw std::invalid_argument("Not an add-on's file: " + location);
        return addOns_->read(parsed->first, parsed->second);
    }
    if (text.starts_with(IMPORTED_PREFIX))
        return musicFolder_->read(text.substr(IMPORTED_PREFIX.size()));
    return builtIn_->load(AudioSourceRef{source.id, location});
}

std::vector<std::uint8_t> LibrarySoundtrackStore::load(const AudioSourceRef& source) {
    try {
        return loadSong(source);
    } catch (const platform::files::IoError& error) {
        if (!error.isNotFound())
            throw;
        // A file the catalog knows is no longer there (an added file deleted since, say).
        throw playback::api::AudioDecodeException(error.what(), playback::api::FailureKind::FILE_GONE,
                                                  std::current_exception());
    }
}

std::vector<std::uint8_t> LibrarySoundtrackStore::loadSong(const AudioSourceRef& source) {
    std::vector<std::uint8_t> song = loadFile(source, source.uri);
    const std::vector<std::string> names = SongFiles::librariesOf(song);
    if (names.empty())
        return song;
    LibraryMap libraries;
    gather(source, names, libraries, 0);
    if (libraries.empty())
        return song;
    return playback::api::SourceBundle::complete(song, libraries);
}

void LibrarySoundtrackStore::gather(const AudioSourceRef& source, const std::vector<std::string>& names,
                                    LibraryMap& libraries, int depth) {
    const std::string& uri = source.uri;
    const auto cut = uri.find_last_of("/:");
    const std::string folder = cut == std::string::npos ? std::string() : uri.substr(0, cut + 1);
    const std::string songFile = cut == std::string::npos ? uri : uri.substr(cut + 1);

    for (const auto& name : names) {
        const bool known =
            std::any_of(libraries.begin(), libraries.end(), [&](const auto& entry) { return entry.first == name; });
        if (known)
            continue;
        // Depth 0 holds the song's own libraries, so depth MAX_LIBRARY_DEPTH is one level too deep: the player
        // would refuse the song, so the load names the library instead of handing on a song that cannot play.
        if (depth >= MAX_LIBRARY_DEPTH)
            throw std::invalid_argument("A song's libraries nest deeper than 8 levels: " + name);
        const auto fileName = SongFiles::libraryName(songFile, name);
        if (!fileName)
            throw std::invalid_argument("A song names a library that is no file: " + name);
        std::vector<std::uint8_t> bytes = loadFile(source, folder + *fileName);
        const std::vector<std::string> inner = SongFiles::librariesOf(bytes);
        libraries.emplace_back(name, std::move(bytes));
        gather(source, inner, libraries, depth + 1);
    }
}

}  // namespace orv::services::library
