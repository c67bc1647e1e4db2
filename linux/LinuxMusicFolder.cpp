// LinuxMusicFolder keeps no state of its own but whether it swept the leftovers: the folder's contents are the
// state. A file is present from the rename that stores it until remove(); a kept playlist lives until its music file
// is removed. A view from listedOnce is made from one look and never changes: it answers as the folder would have at
// that look, except that bytes are read when asked (a file gone since fails its read).

#include "linux/LinuxMusicFolder.hpp"

#include "core/model/SoundtrackFormat.hpp"
#include "linux/StorePaths.hpp"
#include "platform/files/IoError.hpp"
#include "platform/hash/Sha256.hpp"
#include "platform/text/Utf16.hpp"
#include "platform/text/Utf8.hpp"
#include "services/library/MusicFileNames.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>

namespace orv::linux {

namespace files = platform::files;

namespace {

constexpr std::string_view PLAYLIST_SUFFIX = ".m3u";
constexpr std::size_t MAX_NAME_BYTES = 255;  // the longest file name Linux file systems take

files::IoError notAdded(std::string_view name) {
    return files::IoError("No added file '" + std::string(name) + "'", files::IoErrorKind::NOT_FOUND);
}

std::string playlistText(const std::vector<std::uint8_t>& bytes) {
    return platform::text::toValidUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool isMusicName(std::string_view name) {
    return core::model::ofFileName(name).has_value();
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string playlistName(std::string_view name) {
    return std::string(name) + std::string(PLAYLIST_SUFFIX);
}

template <typename Named>
void sortByName(std::vector<Named>& entries) {
    const auto before = [](const auto& a, const auto& b) { return platform::text::compareUtf16(a.name, b.name) < 0; };
    // The listing comes in byte order, which is UTF-16 order unless names mix characters past U+FFFF with ones
    // from U+E000 up, so the sort mostly only confirms it.
    if (!std::is_sorted(entries.begin(), entries.end(), before))
        std::stable_sort(entries.begin(), entries.end(), before);
}

}  // namespace

LinuxMusicFolder::LinuxMusicFolder(std::filesystem::path folder, std::shared_ptr<files::FileSystem> fileSystem)
    : folder_(std::move(folder)), fileSystem_(std::move(fileSystem)), leftovers_(fileSystem_, folder_, ".part") {}

std::vector<LinuxMusicFolder::Entry> LinuxMusicFolder::entries() {
    auto entries = leftovers_.listed().value_or(std::vector<files::ListedEntry>{});
    std::vector<Entry> files;
    files.reserve(entries.size());
    for (auto& listed : entries) {
        if (listed.metadata.isRegularFile) {
            const bool music = isMusicName(listed.name);
            const bool plain = isPlainName(listed.name);
            files.push_back({std::move(listed.name), listed.metadata, music, plain});
        }
    }
    return files;
}

bool LinuxMusicFolder::isFile(const std::filesystem::path& path) {
    const auto metadata = fileSystem_->metadata(path);
    return metadata && metadata->isRegularFile;
}

std::filesystem::path LinuxMusicFolder::existing(std::string_view name) {
    if (const auto* file = staged(name))
        return file->temporary;
    if (isPlainName(name)) {
        auto path = childOf(folder_, name);
        if (isFile(path))
            return path;
    }
    throw notAdded(name);
}

const files::FileSystem::StagedFile* LinuxMusicFolder::staged(std::string_view name) const {
    const auto found = stagedByName_.find(name);
    return found == stagedByName_.end() ? nullptr : &staged_[found->second.first];
}

void LinuxMusicFolder::store(std::string_view name, std::span<const std::uint8_t> bytes) {
    leftovers_.sweep();
    const auto target = childOf(folder_, name);
    if (!batching_) {
        // writeAtomically removes its temporary file on failure and leaves the target as it was.
        fileSystem_->writeAtomically(target, bytes, ".part");
        return;
    }
    auto file = fileSystem_->stageReplacement(target, bytes, ".part");
    if (const auto found = stagedByName_.find(name); found != stagedByName_.end()) {
        // Stored twice in one batch: the later bytes are the file's.
        fileSystem_->remove(staged_[found->second.first].temporary);
        staged_[found->second.first] = std::move(file);
        found->second.second = bytes.size();
        return;
    }
    stagedByName_.emplace(std::string(name), std::pair{staged_.size(), std::uint64_t{bytes.size()}});
    staged_.push_back(std::move(file));
}

void LinuxMusicFolder::makeFolder() {
    // A batch's files go to the folder one after the other: made (or found) for the first, it is there for the
    // others, whose temporaries it holds (were it taken away meanwhile, they would be gone too, and the batch fail).
    if (batching_ && folderMade_)
        return;
    fileSystem_->createDirectories(folder_);
    folderMade_ = batching_;
}

void LinuxMusicFolder::startBatch() {
    batching_ = true;
    folderMade_ = false;
}

void LinuxMusicFolder::finishBatch() {
    batching_ = false;
    folderMade_ = false;
    const auto files = std::move(staged_);
    staged_.clear();
    stagedByName_.clear();
    try {
        fileSystem_->replaceStaged(files);
    } catch (const files::IoError& error) {
        const bool full = error.kind() == files::IoErrorKind::NO_SPACE;
        throw files::IoError(std::string("Could not store the added files") + (full ? ": the disk is full" : ""),
                             error.kind());
    }
}

void LinuxMusicFolder::writeReplacing(std::string_view name, std::span<const std::uint8_t> bytes) {
    try {
        store(name, bytes);
    } catch (const files::IoError& error) {
        // The kind goes on, so that the screen can tell a full disk.
        const bool full = error.kind() == files::IoErrorKind::NO_SPACE;
        throw files::IoError("Could not store " + std::string(name) + (full ? ": the disk is full" : ""), error.kind());
    }
}

std::string LinuxMusicFolder::add(std::string_view name, std::string_view ending, std::span<const std::uint8_t> bytes,
                                  const std::set<std::string>& taken) {
    const std::string base = services::library::MusicFileNames::baseName(name);
    // A base name is always plain and the counter keeps it so; only the ending can spoil it.
    if (const std::string first = base + std::string(ending); !isPlainName(first))
        throw std::invalid_argument("Not a plain file name: " + first);
    makeFolder();
    const std::string chosen =
        services::library::MusicFileNames::unique(base, ending, [&](const std::string& candidate) {
            return taken.contains(candidate) || staged(candidate) != nullptr ||
                   fileSystem_->metadata(childOf(folder_, candidate)).has_value();
        });
    writeReplacing(chosen, bytes);
    return chosen;
}

void LinuxMusicFolder::put(std::string_view name, std::span<const std::uint8_t> bytes) {
    if (!isPlainName(name))
        throw std::invalid_argument("Not a plain file name: " + std::string(name));
    makeFolder();
    writeReplacing(name, bytes);
}

void LinuxMusicFolder::putPlaylist(std::string_view name, std::string_view text) {
    existing(name);
    // Replaced whole like every other file, so a failed write never leaves a cut playlist behind.
    store(playlistName(name), files::asBytes(text));
}

bool LinuxMusicFolder::has(std::string_view name) {
    return staged(name) != nullptr || (isPlainName(name) && isFile(childOf(folder_, name)));
}

std::vector<ImportedFile> LinuxMusicFolder::list() {
    auto files = filesOf(entries());
    if (stagedByName_.empty())
        return files;
    std::erase_if(files, [this](const ImportedFile& file) { return staged(file.name) != nullptr; });
    for (const auto& [name, place] : stagedByName_) {
        if (isMusicName(name))
            files.push_back({name, static_cast<std::int64_t>(place.second)});
    }
    sortByName(files);
    return files;
}

std::vector<ImportedFile> LinuxMusicFolder::filesOf(const std::vector<Entry>& entries) {
    std::vector<ImportedFile> result;
    result.reserve(entries.size());
    for (const auto& entry : entries) {
        // A name that is not plain (not UTF-8, a control character) cannot be read back through read().
        if (entry.music && entry.plain)
            result.push_back({entry.name, static_cast<std::int64_t>(entry.metadata.size.value_or(0))});
    }
    sortByName(result);
    return result;
}

std::vector<std::string> LinuxMusicFolder::unplainNames() {
    return unplainNamesOf(entries());
}

std::vector<std::string> LinuxMusicFolder::unplainNamesOf(const std::vector<Entry>& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries) {
        if (entry.music && !entry.plain)
            names.push_back(services::library::MusicFileNames::shown(entry.name));
    }
    return names;
}

core::catalog::FileStamps LinuxMusicFolder::stampsOf(const std::vector<Entry>& entries) {
    core::catalog::FileStamps stamps;
    stamps.reserve(entries.size());
    for (const auto& entry : entries) {
        const auto& metadata = entry.metadata;
        if (entry.music && entry.plain && metadata.size && metadata.lastModifiedMs)
            stamps.emplace_back(entry.name, core::catalog::FileStamp{*metadata.size, *metadata.lastModifiedMs});
    }
    // In the listing's byte order, which is UTF-16 order as a rule.
    return stamps;
}

core::catalog::FileStamps LinuxMusicFolder::stamps() {
    auto stamps = stampsOf(entries());
    std::erase_if(stamps, [this](const auto& stamp) { return staged(stamp.first) != nullptr; });
    return stamps;
}

std::vector<std::uint8_t> LinuxMusicFolder::read(std::string_view name) {
    return fileSystem_->read(existing(name), MAX_FILE_BYTES);
}

std::optional<std::vector<std::uint8_t>> LinuxMusicFolder::readIfThere(std::string_view name) {
    if (!has(name))
        return std::nullopt;
    return fileSystem_->read(existing(name), MAX_FILE_BYTES);
}

std::optional<std::string> LinuxMusicFolder::readPlaylist(std::string_view name) {
    // A name too long to take the playlist's ending can have no playlist beside it.
    if (!isPlainName(name) || name.size() + PLAYLIST_SUFFIX.size() > MAX_NAME_BYTES)
        return std::nullopt;
    if (const auto* file = staged(playlistName(name)))
        return playlistText(fileSystem_->read(file->temporary, MAX_PLAYLIST_BYTES));
    const auto path = childOf(folder_, playlistName(name));
    if (!isFile(path))
        return std::nullopt;
    return playlistText(fileSystem_->read(path, MAX_PLAYLIST_BYTES));
}

bool LinuxMusicFolder::remove(std::string_view name) {
    if (staged(name) != nullptr)
        throw std::logic_error("A file of a batch is removed once the batch is finished: " + std::string(name));
    if (!has(name))
        return false;
    fileSystem_->remove(childOf(folder_, name));
    fileSystem_->remove(childOf(folder_, playlistName(name)));
    return true;
}

std::string LinuxMusicFolder::version() {
    return versionOf(entries());
}

std::string LinuxMusicFolder::versionOf(const std::vector<Entry>& entries) {
    struct Kept {
        std::string_view name;
        const platform::files::FileMetadata* metadata;
    };
    std::vector<Kept> kept;
    kept.reserve(entries.size());
    for (const auto& entry : entries) {
        if (entry.music || endsWith(entry.name, PLAYLIST_SUFFIX))
            kept.push_back({entry.name, &entry.metadata});
    }
    if (kept.empty())
        return "";
    sortByName(kept);
    // The digest of "name:size:modified" lines joined by ';': a big library's version is as short as a small one's,
    // so the catalog stores and compares 64 digits rather than the whole listing.
    const auto hasher = platform::hash::platformSha256Hasher();
    std::string line;
    const auto appendNumber = [&line](const auto& number) {
        if (!number) {
            line += "null";
            return;
        }
        std::array<char, 24> digits{};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), *number).ptr;
        line.append(digits.data(), end);
    };
    // Fed to the hasher in pieces of many lines: the digest is that of the lines one after the other either way.
    constexpr std::size_t PIECE = 65536;
    line.reserve(PIECE + 1024);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            line += ';';
        line += kept[i].name;
        line += ':';
        appendNumber(kept[i].metadata->size);
        line += ':';
        appendNumber(kept[i].metadata->lastModifiedMs);
        if (line.size() >= PIECE) {
            hasher->update(line, static_cast<std::int32_t>(line.size()));
            line.clear();
        }
    }
    if (!line.empty())
        hasher->update(line, static_cast<std::int32_t>(line.size()));
    return hasher->hex();
}

// The one-run view: what list() and version() gave at the look, and every regular file under a plain name in
// byte order of the names (looked up by halving), which is all that has, readIfThere and readPlaylist ask about.
class LinuxMusicFolder::Listed final : public services::library::MusicFolder {
  public:
    Listed(std::vector<Entry> entries, std::filesystem::path folder, std::shared_ptr<files::FileSystem> fileSystem)
        : folder_(std::move(folder)),
          fileSystem_(std::move(fileSystem)),
          files_(filesOf(entries)),
          version_(versionOf(entries)),
          unplain_(unplainNamesOf(entries)) {
        std::erase_if(entries, [](const Entry& entry) { return !entry.plain; });
        const auto byName = [](const Entry& a, const Entry& b) { return a.name < b.name; };
        if (!std::is_sorted(entries.begin(), entries.end(), byName))
            std::sort(entries.begin(), entries.end(), byName);
        plain_ = std::move(entries);
        for (const Entry& entry : plain_) {
            if (endsWith(entry.name, PLAYLIST_SUFFIX)) {
                const std::string_view music =
                    std::string_view(entry.name).substr(0, entry.name.size() - PLAYLIST_SUFFIX.size());
                if (find(music) != nullptr)
                    playlisted_.emplace_back(music);
            }
        }
        // In the order of the playlists' names, which is not always that of the music files'.
        std::sort(playlisted_.begin(), playlisted_.end());
    }

    std::string add(std::string_view, std::string_view, std::span<const std::uint8_t>,
                    const std::set<std::string>&) override {
        throw readOnly();
    }
    bool has(std::string_view name) override { return find(name) != nullptr; }
    std::vector<ImportedFile> list() override { return files_; }
    std::vector<std::string> unplainNames() override { return unplain_; }
    void put(std::string_view, std::span<const std::uint8_t>) override { throw readOnly(); }
    void putPlaylist(std::string_view, std::string_view) override { throw readOnly(); }
    std::vector<std::uint8_t> read(std::string_view name) override {
        const Entry* entry = find(name);
        if (entry == nullptr)
            throw notAdded(name);
        return fileSystem_->read(childOf(folder_, entry->name), MAX_FILE_BYTES);
    }
    std::optional<std::vector<std::uint8_t>> readIfThere(std::string_view name) override {
        const Entry* entry = find(name);
        if (entry == nullptr)
            return std::nullopt;
        try {
            return fileSystem_->read(childOf(folder_, entry->name), MAX_FILE_BYTES);
        } catch (const files::IoError& error) {
            // Gone since the look: none, as the folder itself would answer now.
            if (error.isNotFound())
                return std::nullopt;
            throw;
        }
    }
    std::optional<std::string> readPlaylist(std::string_view name) override {
        // Most files have none: the names of those that do are looked up among the few.
        if (!std::binary_search(playlisted_.begin(), playlisted_.end(), name))
            return std::nullopt;
        const Entry* entry = find(playlistName(name));
        if (entry == nullptr)
            return std::nullopt;
        return playlistText(fileSystem_->read(childOf(folder_, entry->name), MAX_PLAYLIST_BYTES));
    }
    bool remove(std::string_view) override { throw readOnly(); }
    std::string version() override { return version_; }
    // Made from the look on each call (a run asks once), so that the view holds no second copy of the stamps.
    core::catalog::FileStamps stamps() override { return stampsOf(plain_); }

  private:
    static std::logic_error readOnly() { return std::logic_error("A folder's one-run view only reads"); }

    const Entry* find(std::string_view name) const {
        const auto it = std::lower_bound(plain_.begin(), plain_.end(), name,
                                         [](const Entry& entry, std::string_view key) { return entry.name < key; });
        return it != plain_.end() && it->name == name ? &*it : nullptr;
    }

    std::filesystem::path folder_;
    std::shared_ptr<files::FileSystem> fileSystem_;
    std::vector<ImportedFile> files_;
    std::string version_;
    std::vector<std::string> unplain_;
    std::vector<Entry> plain_;
    // The music files of plain_ with a playlist ("<name>.m3u", a regular file) beside them, in byte order.
    std::vector<std::string> playlisted_;
};

std::shared_ptr<services::library::MusicFolder> LinuxMusicFolder::listedOnce() {
    return std::make_shared<Listed>(entries(), folder_, fileSystem_);
}

}  // namespace orv::linux
