/*
 * Replaces the built-in music, the music folder, the packs and the fetched pictures with maps that
 * a test fills directly. Because the maps are ordered, listings come out sorted by name and tests
 * can compare them exactly. Version strings are plain fields that do not follow changes to the
 * files, so a test sets them itself. Three of the fakes count their reads, which lets a test prove
 * that something was refused or read once.
 */
#pragma once

// In-memory sources of the library store, for its tests.

#include "core/model/SoundtrackFormat.hpp"
#include "services/library/AddOnLibrary.hpp"
#include "services/library/BundledMusic.hpp"
#include "services/library/FetchedPictures.hpp"
#include "services/library/MusicFileNames.hpp"
#include "services/library/MusicFolder.hpp"

#include <atomic>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv::services::library::fakes {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

class FakeBundledMusic final : public BundledMusic {
  public:
    std::map<std::string, Bytes> files;
    std::map<std::string, std::string> artwork;
    std::string version = "bundle-1";

    std::string contentVersion() override { return version; }
    std::map<std::string, std::string> listArtwork() override { return artwork; }
    std::vector<std::string> listFiles() override {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : files)
            names.push_back(name);
        return names;
    }
    std::string locationOf(const std::string& name) override { return "asset:nsf/" + name; }
    Bytes read(const std::string& name) override {
        // Counted before the lookup, so a read of a missing file counts as well.
        ++reads;
        const auto it = files.find(name);
        if (it == files.end())
            throw std::runtime_error("No built-in file " + name);
        return it->second;
    }
    std::vector<std::string> readManifests() override { return {"{\"bundled\":1}"}; }
    Bytes load(const playback::api::AudioSourceRef& source) override {
        const std::string_view uri = source.uri;
        if (!uri.starts_with("asset:nsf/"))
            throw std::runtime_error("Unsupported source location '" + source.uri + "'");
        // The prefix "asset:nsf/" is 10 characters long, so "asset:nsf/a.nsf" reads "a.nsf". Going
        // through read also counts the load.
        return read(std::string(uri.substr(10)));
    }

    std::atomic<int> reads{0};
};

class FakeMusicFolder final : public MusicFolder {
  public:
    std::map<std::string, Bytes> files;
    std::map<std::string, std::string> playlists;

    // Throws a logic_error, so a test that reaches this call by accident fails with a clear cause.
    std::string add(std::string_view, std::string_view, std::span<const std::uint8_t>,
                    const std::set<std::string>&) override {
        throw std::logic_error("not used");
    }
    // A name that is not plain is reported as absent even when the map holds it.
    bool has(std::string_view name) override {
        return MusicFileNames::isPlainName(name) && files.contains(std::string(name));
    }
    std::vector<core::userdata::ImportedFile> list() override {
        std::vector<core::userdata::ImportedFile> result;
        for (const auto& [name, bytes] : files) {
            // Files whose names belong to no known format stay out of the listing, though read
            // still returns them.
            if (core::model::ofFileName(name))
                result.push_back({name, static_cast<std::int64_t>(bytes.size())});
        }
        return result;
    }
    void put(std::string_view name, std::span<const std::uint8_t> bytes) override {
        files[std::string(name)] = Bytes(bytes.begin(), bytes.end());
    }
    void putPlaylist(std::string_view name, std::string_view text) override { playlists[std::string(name)] = text; }
    Bytes read(std::string_view name) override {
        const auto it = files.find(std::string(name));
        if (it == files.end())
            throw std::runtime_error("No added file '" + std::string(name) + "'");
        return it->second;
    }
    std::optional<Bytes> readIfThere(std::string_view name) override {
        // The check turns a missing file or a name that is not plain into an empty result; read
        // alone would throw for a missing one.
        if (!has(name))
            return std::nullopt;
        return read(name);
    }
    std::optional<std::string> readPlaylist(std::string_view name) override {
        const auto it = playlists.find(std::string(name));
        // The explicit optional gives both branches a common type with nullopt.
        return it == playlists.end() ? std::nullopt : std::optional(it->second);
    }
    bool remove(std::string_view name) override { return files.erase(std::string(name)) > 0; }
    std::string version() override { return folderVersion; }

    std::string folderVersion = "";
};

class FakeAddOns final : public AddOnLibrary {
  public:
    // Pack id -> (pack-relative path -> bytes).
    std::map<std::string, std::map<std::string, Bytes>> packs;
    std::vector<InstalledAddOn> installedPacks;

    std::vector<InstalledAddOn> installed() override { return installedPacks; }
    std::vector<std::string> list(std::string_view id, std::string_view folder) override {
        std::vector<std::string> names;
        const auto pack = packs.find(std::string(id));
        if (pack == packs.end())
            return names;
        const std::string prefix = std::string(folder) + "/";
        for (const auto& [path, bytes] : pack->second) {
            // Only files directly in the folder are listed. For the folder "nsf" the prefix is
            // "nsf/", so "nsf/c.nsf" gives "c.nsf", while "nsf/deep/x.nsf" has another slash after
            // the prefix and is skipped.
            if (path.starts_with(prefix) && path.find('/', prefix.size()) == std::string::npos)
                names.push_back(path.substr(prefix.size()));
        }
        return names;
    }
    Bytes read(std::string_view id, std::string_view path) override {
        ++reads;
        const auto pack = packs.find(std::string(id));
        if (pack != packs.end()) {
            const auto file = pack->second.find(std::string(path));
            if (file != pack->second.end())
                return file->second;
        }
        // An unknown pack and an unknown file in a known pack fail in the same way.
        throw std::runtime_error("No pack file " + std::string(id) + "/" + std::string(path));
    }
    void addPack(const std::string& id, const std::string& version) {
        installedPacks.push_back({id, version});
        // The lookup creates an empty file map for a new id and leaves files that are already
        // there untouched. Packs put into the map directly can be read but are not reported as
        // installed.
        packs[id];
    }

    // Atomic, so that reads running on several threads at once are each counted.
    std::atomic<int> reads{0};
};

class FakePictures final : public FetchedPictures {
  public:
    std::map<std::string, Bytes> pictures;

    std::vector<std::string> list() override {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : pictures)
            names.push_back(name);
        return names;
    }
    std::optional<Bytes> read(std::string_view name) override {
        // Counts the request itself, whether or not the picture exists.
        ++reads;
        const auto it = pictures.find(std::string(name));
        return it == pictures.end() ? std::nullopt : std::optional(it->second);
    }
    void remove(std::string_view name) override { pictures.erase(std::string(name)); }
    std::string version() override { return pictureVersion; }
    void write(std::string_view name, std::span<const std::uint8_t> bytes) override {
        pictures[std::string(name)] = Bytes(bytes.begin(), bytes.end());
    }

    std::string pictureVersion = "";
    std::atomic<int> reads{0};
};

}  // namespace orv::services::library::fakes
