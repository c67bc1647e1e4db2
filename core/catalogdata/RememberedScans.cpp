// Remembered scans. A run lists the store once (the names and their stamps) when it is made; scanFiles splits the
// listed names into those a kept row still describes, taken from the row, and the rest, which MusicFileScan scans
// through a view of the store that lists only them; keep then writes the rows of the rest and drops those of names no
// longer listed. The probe's findings and the songs are kept as FieldWriter records.
#include "core/catalogdata/RememberedScans.hpp"

#include <algorithm>
#include <exception>

#include "core/database/BoundIds.hpp"
#include "platform/bytes/FieldBytes.hpp"
#include "platform/concurrent/CancelledError.hpp"
#include "platform/hash/Sha256.hpp"
#include "platform/text/Utf16.hpp"

namespace orv::core::catalogdata {

namespace {

using catalog::InspectedSoundtrack;
using catalog::PlaylistSong;
using catalog::ScannedFile;
using platform::bytes::FieldReader;
using platform::bytes::FieldWriter;

// The store, listing only `names`.
class ListingOnly final : public catalog::SoundtrackFileStore {
  public:
    ListingOnly(catalog::SoundtrackFileStore& store, std::vector<std::string> names)
        : store_(store), names_(std::move(names)) {}

    std::string contentVersion() override { return store_.contentVersion(); }
    std::unordered_map<std::string, std::string> knownChecksums() override { return store_.knownChecksums(); }
    std::vector<std::string> listFiles() override { return names_; }
    std::string locationOf(const std::string& fileName) override { return store_.locationOf(fileName); }
    std::vector<std::uint8_t> read(const std::string& fileName) override { return store_.read(fileName); }
    std::vector<std::string> readManifests() override { return store_.readManifests(); }
    std::optional<std::string> readPlaylist(const std::string& fileName) override {
        return store_.readPlaylist(fileName);
    }

  private:
    catalog::SoundtrackFileStore& store_;
    std::vector<std::string> names_;
};

// Sorts `items`, which are in order as a rule up to a tail (sorted on its own, merged in).
template <typename Items, typename Less>
void sortMostlySorted(Items& items, Less less) {
    const auto tail = std::is_sorted_until(items.begin(), items.end(), less);
    if (tail == items.end())
        return;
    if (!std::is_sorted(tail, items.end(), less))
        std::sort(tail, items.end(), less);
    std::inplace_merge(items.begin(), tail, items.end(), less);
}

std::string playlistDigest(const std::string& text) {
    return text.empty() ? std::string() : platform::hash::Sha256::hex(text);
}

std::string inspectedBytes(const InspectedSoundtrack& inspected) {
    FieldWriter out;
    out.text(inspected.title).text(inspected.author).text(inspected.system);
    out.integer(static_cast<std::int64_t>(inspected.tracks.size()));
    for (const auto& track : inspected.tracks)
        out.text(track.title).integer(track.lengthMs).integer(track.fadeMs);
    return out.take();
}

std::string songsBytes(const std::vector<PlaylistSong>& songs) {
    FieldWriter out;
    out.integer(static_cast<std::int64_t>(songs.size()));
    for (const auto& song : songs)
        out.integer(song.subsong).text(song.title).integer(song.lengthMs).integer(song.fadeMs);
    return out.take();
}

// A count read back: none for a number no kept list could have.
std::optional<std::size_t> countOf(FieldReader& in, std::size_t bytes) {
    const auto count = in.integer();
    if (!count || *count < 0 || static_cast<std::size_t>(*count) > bytes)
        return std::nullopt;
    return static_cast<std::size_t>(*count);
}

std::optional<InspectedSoundtrack> inspectedOf(const std::string& bytes) {
    FieldReader in(bytes);
    InspectedSoundtrack inspected{in.text(), in.text(), in.text(), {}};
    const auto count = countOf(in, bytes.size());
    if (!count)
        return std::nullopt;
    inspected.tracks.reserve(*count);
    for (std::size_t i = 0; i < *count; ++i) {
        auto title = in.text();
        auto lengthMs = in.integer();
        inspected.tracks.push_back({std::move(title), lengthMs, in.integer()});
    }
    if (!in.ok() || !in.atEnd())
        return std::nullopt;
    return inspected;
}

// What an outline keeps of the probe's findings: the author alone. False when it does not read back.
bool readAuthor(const std::string& bytes, std::optional<std::string>& author) {
    FieldReader in(bytes);
    in.text();
    author = in.text();
    return in.ok();
}

std::optional<std::vector<PlaylistSong>> songsOf(const std::string& bytes) {
    FieldReader in(bytes);
    const auto count = countOf(in, bytes.size());
    if (!count)
        return std::nullopt;
    std::vector<PlaylistSong> songs;
    songs.reserve(*count);
    for (std::size_t i = 0; i < *count; ++i) {
        const auto subsong = in.integer().value_or(0);
        auto title = in.text();
        auto lengthMs = in.integer();
        songs.push_back({static_cast<std::int32_t>(subsong), std::move(title), lengthMs, in.integer()});
    }
    if (!in.ok() || !in.atEnd())
        return std::nullopt;
    return songs;
}

}  // namespace

RememberedScans::RememberedScans(database::CatalogDao& dao, catalog::SoundtrackFileStore& store, std::string version,
                                 const database::IdList& unbuilt)
    : dao_(dao), store_(store), version_(std::move(version)) {
    names_ = store_.listFiles();
    // Stores list their sources one after the other, each in order as a rule.
    const platform::text::Utf16Less less;
    sortMostlySorted(names_, less);
    // The stamps by place in the listing, the two taken side by side in one pass.
    catalog::FileStamps stamps = store_.fileStamps();
    sortMostlySorted(stamps, [&less](const auto& a, const auto& b) { return less(a.first, b.first); });
    stamps_.assign(names_.size(), std::nullopt);
    auto stamp = stamps.begin();
    for (std::size_t i = 0; i < names_.size() && stamp != stamps.end(); ++i) {
        while (stamp != stamps.end() && less(stamp->first, names_[i]))
            ++stamp;
        if (stamp != stamps.end() && stamp->first == names_[i])
            stamps_[i] = stamp->second;
    }
    sameVersion_ = dao_.getMeta(std::string(VERSION_KEY)) == version_;
    if (sameVersion_) {
        unbuilt_ = unbuilt;
        std::sort(unbuilt_.begin(), unbuilt_.end(), less);
    }
    // Read back one by one, so that the rows and what they tell are never all held at once.
    rows_.reserve(names_.size());
    dao_.forEachScannedFile([this](database::ScannedFileEntity&& row) {
        std::string name = std::move(row.fileName);
        rows_.emplace_back(std::move(name), keptOf(std::move(row), sameVersion_));
    });
    // In the order they were kept in: the first keep's rows in the listing's order, then those of each later keep.
    sortMostlySorted(rows_, [&less](const auto& a, const auto& b) { return less(a.first, b.first); });
}

std::optional<ScannedFile> RememberedScans::rememberedScan(const std::string& name, Kept& kept,
                                                           const catalog::FileStamp* stamp) {
    if (!sameVersion_)
        gone_.push_back(name);
    const auto changed = [&] {
        if (!kept.sha256.empty())
            formerChecksums_.insert(std::move(kept.sha256));
        return std::nullopt;
    };
    if (kept.sha256.empty() || stamp == nullptr || kept.stamp != *stamp)
        return changed();
    std::optional<std::string> playlist;
    try {
        playlist = store_.readPlaylist(name);
    } catch (const platform::concurrent::CancelledError&) {
        throw;
    } catch (const std::exception&) {
        // The scan reads it again and tells what failed.
        return changed();
    }
    std::string text = playlist.value_or("");
    if (playlistDigest(text) != kept.playlistSha256)
        return changed();
    if (kept.unprobed) {
        kept.unprobed->fileName = name;
        kept.unprobed->playlistText = std::move(text);
        return std::move(*kept.unprobed);
    }
    return ScannedFile{.fileName = name,
                       .sha256 = std::move(kept.sha256),
                       .inspected = InspectedSoundtrack{std::nullopt, std::move(kept.author), std::nullopt, {}},
                       .playlistText = std::move(text)};
}

std::vector<ScannedFile> RememberedScans::scanFiles(catalog::SoundtrackFileInspector& inspector, std::stop_token stop,
                                                    catalog::ScanDepth depth) {
    // Made in the listing's order, each place once: a remembered scan is moved in, and the place of a file scanned
    // below waits empty.
    std::vector<ScannedFile> files;
    files.reserve(names_.size());
    // The names no row tells of (or not under their stamp), and the others that changed, with their places.
    std::vector<std::string> unknown, others;
    std::vector<std::size_t> unknownPlaces, places;
    found_.assign(names_.size(), Found::SCANNED);
    changed_.clear();
    const platform::text::Utf16Less less;
    auto row = rows_.begin();
    // The rows before the listed name that comes next are of files no longer listed.
    const auto dropUntil = [&](auto end) {
        for (; row != end; ++row) {
            gone_.push_back(row->first);
            if (!row->second.sha256.empty())
                formerChecksums_.insert(std::move(row->second.sha256));
        }
    };
    for (std::size_t i = 0; i < names_.size(); ++i) {
        // A file with a stamp that no row tells of under it is new or another file than it was, most likely: read
        // once, in full. One without a stamp is most likely the file it was.
        const catalog::FileStamp* stamp = stamps_[i] ? &*stamps_[i] : nullptr;
        bool known = stamp == nullptr;
        dropUntil(std::find_if(row, rows_.end(), [&](const auto& kept) { return !less(kept.first, names_[i]); }));
        // A row is used once at most.
        if (row != rows_.end() && row->first == names_[i]) {
            Kept& kept = row->second;
            ++row;
            // A row kept without its games (a run that ended between the two) tells nothing: the file is read
            // as a new one, and its row goes unless the scan keeps it anew.
            if (std::binary_search(unbuilt_.begin(), unbuilt_.end(), names_[i], less)) {
                foundUnbuilt_ = true;
                gone_.push_back(names_[i]);
                known = stamp == nullptr;
            } else {
                known = known || (!kept.sha256.empty() && kept.stamp == *stamp);
                if (auto file = rememberedScan(names_[i], kept, stamp)) {
                    files.push_back(std::move(*file));
                    found_[i] = Found::REMEMBERED;
                    continue;
                }
            }
        }
        files.emplace_back();
        changed_.push_back(names_[i]);
        (known ? others : unknown).push_back(names_[i]);
        (known ? places : unknownPlaces).push_back(i);
        if (!known)
            found_[i] = Found::SCANNED_FULL;
    }
    dropUntil(rows_.end());
    std::vector<std::pair<std::string, Kept>>().swap(rows_);
    std::vector<std::string>().swap(unbuilt_);
    if (stop.stop_requested())
        throw platform::concurrent::CancelledError{};
    if (!unknown.empty())
        scanInPlaces(files, std::move(unknown), unknownPlaces, inspector, stop, catalog::ScanDepth::FULL);
    if (!others.empty())
        scanInPlaces(files, std::move(others), places, inspector, stop, depth);
    return files;
}

void RememberedScans::complete(std::vector<ScannedFile>& files, catalog::SoundtrackFileInspector& inspector,
                               std::stop_token stop) {
    std::vector<std::string> others;
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < files.size() && i < found_.size(); ++i) {
        if (found_[i] == Found::SCANNED) {
            others.push_back(files[i].fileName);
            places.push_back(i);
        }
    }
    if (!others.empty())
        scanInPlaces(files, std::move(others), places, inspector, stop, catalog::ScanDepth::FULL);
}

void RememberedScans::scanInPlaces(std::vector<ScannedFile>& files, std::vector<std::string> names,
                                   const std::vector<std::size_t>& places, catalog::SoundtrackFileInspector& inspector,
                                   std::stop_token stop, catalog::ScanDepth depth) {
    ListingOnly listing(store_, std::move(names));
    std::vector<ScannedFile> scanned = catalog::MusicFileScan::scanFiles(listing, inspector, stop, depth);
    // Both in the names' order.
    for (std::size_t i = 0; i < scanned.size() && i < places.size(); ++i)
        files[places[i]] = std::move(scanned[i]);
}

void RememberedScans::keep(const std::vector<ScannedFile>& files) {
    // Rows of another version are all replaced or gone: those of names still listed with a stamp are written anew.
    // The forgotten go first; the rows follow a few at a time, so that they are never all held beside the catalog
    // being written.
    dao_.putScannedFiles(wholeRows_, gone_);
    dao_.putScannedFiles({}, wholeGone_);
    std::vector<database::ScannedFileEntity> rows;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const ScannedFile& file = files[i];
        if ((i < found_.size() && found_[i] == Found::REMEMBERED) || file.readFailure || file.inspectFailure)
            continue;
        if (i >= stamps_.size() || !stamps_[i])
            continue;
        rows.push_back(rowOf(file, *stamps_[i]));
        if (rows.size() == database::CatalogDao::INSERT_CHUNK) {
            dao_.putScannedFiles(rows, {});
            rows.clear();
        }
    }
    dao_.putScannedFiles(rows, {});
    if (!sameVersion_)
        dao_.putMeta({std::string(VERSION_KEY), version_});
    // Nothing more is asked of this run's listing: it goes before the catalog is built.
    std::vector<std::string>().swap(names_);
    std::vector<std::optional<catalog::FileStamp>>().swap(stamps_);
    std::vector<Found>().swap(found_);
    database::IdList().swap(gone_);
    std::vector<database::ScannedFileEntity>().swap(wholeRows_);
    database::IdList().swap(wholeGone_);
}

database::ScannedFileEntity RememberedScans::rowOf(const ScannedFile& file, catalog::FileStamp stamp) {
    return {
        .fileName = file.fileName,
        .sizeBytes = static_cast<std::int64_t>(stamp.sizeBytes),
        .modifiedMs = stamp.modifiedMs,
        .playlistSha256 = playlistDigest(file.playlistText),
        .sha256 = file.sha256,
        .inspected = file.inspected ? std::optional(inspectedBytes(*file.inspected)) : std::nullopt,
        .system = file.system ? std::optional(std::string(model::nameOf(*file.system))) : std::nullopt,
        .songs = file.songs ? std::optional(songsBytes(*file.songs)) : std::nullopt,
    };
}

RememberedScans::Kept RememberedScans::keptOf(database::ScannedFileEntity row, bool outline) {
    Kept kept{.stamp = {static_cast<std::uint64_t>(row.sizeBytes), row.modifiedMs},
              .playlistSha256 = std::move(row.playlistSha256)};
    if (!outline)
        return kept;
    if (!row.inspected) {
        // A file no decoder read is whole in its row's few columns.
        if (auto scan = scanOf(std::move(row), "")) {
            kept.sha256 = scan->sha256;
            kept.unprobed = std::make_unique<ScannedFile>(std::move(*scan));
        }
        return kept;
    }
    if (readAuthor(*row.inspected, kept.author) && platform::hash::Sha256::isHex(row.sha256))
        kept.sha256 = std::move(row.sha256);
    return kept;
}

bool RememberedScans::isOutline(const ScannedFile& file) {
    return file.inspected && file.inspected->tracks.empty();
}

void RememberedScans::whole(std::vector<ScannedFile>& files, catalog::SoundtrackFileInspector& inspector,
                            std::stop_token stop) {
    std::vector<std::size_t> outlines;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (isOutline(files[i]))
            outlines.push_back(i);
    }
    if (outlines.empty())
        return;
    // The outlines by name (the files come in ascending UTF-16 order of their names), with the stamps their rows
    // were found under: those of the listing, since scanFiles took them.
    const platform::text::Utf16Less less;
    const auto outlineNamed = [&](const std::string& name) {
        const auto it = std::lower_bound(
            outlines.begin(), outlines.end(), name,
            [&](std::size_t place, const std::string& key) { return less(files[place].fileName, key); });
        return it != outlines.end() && files[*it].fileName == name ? it - outlines.begin() : -1;
    };
    std::vector<std::optional<catalog::FileStamp>> stamps(outlines.size());
    std::vector<std::string> names;
    names.reserve(outlines.size());
    for (const std::size_t place : outlines)
        names.push_back(files[place].fileName);
    for (const auto& batch : database::batchesOf(names)) {
        for (database::ScannedFileEntity& row : dao_.getScannedFiles(batch)) {
            const auto index = outlineNamed(row.fileName);
            if (index < 0)
                continue;
            ScannedFile& outline = files[outlines[static_cast<std::size_t>(index)]];
            stamps[static_cast<std::size_t>(index)] =
                catalog::FileStamp{static_cast<std::uint64_t>(row.sizeBytes), row.modifiedMs};
            auto scan = scanOf(std::move(row), outline.playlistText);
            if (scan && scan->sha256 == outline.sha256)
                outline = std::move(*scan);
        }
    }
    // A row that no longer reads back whole is no scan: the file is scanned again, in full, and kept anew under
    // its stamp (forgotten when it fails).
    std::vector<std::string> again;
    std::vector<std::size_t> places, indices;
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        if (isOutline(files[outlines[i]])) {
            again.push_back(files[outlines[i]].fileName);
            places.push_back(outlines[i]);
            indices.push_back(i);
        }
    }
    if (again.empty())
        return;
    scanInPlaces(files, std::move(again), places, inspector, stop, catalog::ScanDepth::FULL);
    for (const std::size_t i : indices) {
        const ScannedFile& file = files[outlines[i]];
        if (stamps[i] && !file.readFailure && !file.inspectFailure)
            wholeRows_.push_back(rowOf(file, *stamps[i]));
        else
            wholeGone_.push_back(file.fileName);
    }
}

std::optional<ScannedFile> RememberedScans::scanOf(database::ScannedFileEntity row, std::string playlistText) {
    ScannedFile file{
        .fileName = std::move(row.fileName), .sha256 = std::move(row.sha256), .playlistText = std::move(playlistText)};
    if (!platform::hash::Sha256::isHex(file.sha256))
        return std::nullopt;
    if (row.inspected) {
        file.inspected = inspectedOf(*row.inspected);
        if (!file.inspected)
            return std::nullopt;
    }
    if (row.system) {
        file.system = model::gameSystemNamed(*row.system);
        if (!file.system)
            return std::nullopt;
    }
    if (row.songs) {
        file.songs = songsOf(*row.songs);
        if (!file.songs)
            return std::nullopt;
    }
    return file;
}

}  // namespace orv::core::catalogdata
