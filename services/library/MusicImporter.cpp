// One import reads every picked file whole (bounded by the limits in the header), decides by the leading bytes
// what it is, and stores it unless the folder or the catalog already holds its bytes. GSF songs and libraries
// wait until all candidates are read, since a song is stored only with the complete set of libraries it names;
// they are grouped by where they were picked (one folder, or one folder of one archive), and each group shares
// one name stem ("<stem>@<name>") and its stored libraries.
#include "services/library/MusicImporter.hpp"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <span>
#include <string_view>
#include <thread>
#include <utility>

#include "core/archive/ZipArchive.hpp"
#include "core/archive/ZipSource.hpp"
#include "core/catalog/MusicFileSongLines.hpp"
#include "core/model/SoundtrackFormat.hpp"
#include "core/model/SoundtrackSignatures.hpp"
#include "platform/concurrent/CancelledError.hpp"
#include "platform/concurrent/FlowOperators.hpp"
#include "platform/concurrent/MapOn.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/files/IoError.hpp"
#include "platform/hash/Sha256.hpp"
#include "platform/text/LowerCase.hpp"
#include "platform/text/Utf8.hpp"
#include "playback/api/Psf.hpp"
#include "playback/api/SourceBundle.hpp"
#include "services/library/ImportFormats.hpp"
#include "services/library/LibrarySoundtrackStore.hpp"
#include "services/library/MusicFileNames.hpp"
#include "services/library/SongFiles.hpp"

namespace orv::services::library {

namespace {

using Bytes = std::vector<std::uint8_t>;
using core::userdata::ImportOutcome;
using platform::hash::Sha256;

constexpr std::int32_t MAX_ARCHIVE_PLAYLIST_BYTES = 262144;

std::string lower(std::string_view text) {
    return platform::text::lowercase(text);
}

bool endsWithIgnoringCase(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() && lower(text.substr(text.size() - ending.size())) == ending;
}

std::string afterLast(std::string_view text, char separator) {
    const auto at = text.rfind(separator);
    return std::string(at == std::string_view::npos ? text : text.substr(at + 1));
}

std::string beforeLast(std::string_view text, char separator) {
    const auto at = text.rfind(separator);
    return std::string(at == std::string_view::npos ? text : text.substr(0, at));
}

bool isZip(std::span<const std::uint8_t> bytes) {
    // A zip's first local file header, or the end record of an empty zip.
    constexpr std::array<std::uint8_t, 4> LOCAL_FILE{'P', 'K', 0x03, 0x04};
    constexpr std::array<std::uint8_t, 4> EMPTY_END{'P', 'K', 0x05, 0x06};
    return core::model::startsWith(bytes, LOCAL_FILE) || core::model::startsWith(bytes, EMPTY_END);
}

// The text up to and including the first "@" when that is not the first character; empty otherwise.
std::string setPrefixOf(std::string_view name) {
    const auto at = name.find('@');
    return at == std::string_view::npos || at == 0 ? std::string() : std::string(name.substr(0, at + 1));
}

void raise(const platform::concurrent::MutableStateFlow<int>& counter, int by) {
    counter.update([by](int value) { return value + by; });
}

// What a music file picked on its own was found to hold, and its checksum.
struct Probed {
    std::optional<core::catalog::InspectedSoundtrack> soundtrack;
    std::string whyNot;  // the decoder's reason when nothing plays it
    std::string sha256;
};

// One picked file as it was read ahead of its turn.
struct ReadAheadFile {
    std::optional<Bytes> bytes;    // none when it cannot be read or is larger than the picked files' limit
    bool readInTurn = false;       // not read: too large to wait in memory, or of a size not known before reading
    std::optional<Probed> probed;  // a music file on its own, probed
    std::exception_ptr failure;    // what reading or probing threw besides a refusal, thrown in the file's turn

    std::size_t heldBytes() const { return bytes ? bytes->size() : 0; }
};

// Reads and probes the picked files on WORKERS threads of its own, in order and at most WINDOW files or AHEAD_BYTES
// ahead of the one taken, while the import stores them one after the other in their order (which decides their
// names and which of two equal files counts as there already). A file's size is asked before it is read and counts
// against AHEAD_BYTES from then on; a file larger than MAX_MUSIC_BYTES, or of no size known, is left for the import
// to read in its turn. The readers are woken only once half the window is free again, or when the file taken next
// is not read yet (its reader may wait for room), and the import only for the file it waits for, so that neither
// side pays a wake-up per file. Ends its threads when destroyed (each finishes the file in hand).
class ReadAhead {
  public:
    static constexpr std::size_t WINDOW = 512;
    // Whether a file's bytes are a music file on its own, and then what it holds; called on the reading threads.
    using Probe = std::function<std::optional<Probed>(std::span<const std::uint8_t>)>;

    ReadAhead(const std::vector<std::shared_ptr<IncomingFile>>& files, Probe probe)
        : files_(files), probe_(std::move(probe)), slots_(files.size()) {
        for (int i = 0; i < MusicImporter::WORKERS; ++i)
            workers_.emplace_back([this](std::stop_token stop) { work(stop); });
    }

    // File `n`, once it is read (or found to be read in its turn); files are taken in order, each once. Throws what
    // reading it threw.
    ReadAheadFile take(std::size_t n) {
        std::unique_lock lock(mutex_);
        if (!slots_[n]) {
            awaited_ = n;
            readable_.wait(lock, [&] { return slots_[n].has_value(); });
            awaited_.reset();
        }
        ReadAheadFile file = std::move(*slots_[n]);
        slots_[n].reset();
        heldBytes_ -= file.heldBytes();
        taken_ = n + 1;
        const bool wake = waitingReaders_ > 0 && (roomy() || (taken_ < slots_.size() && !slots_[taken_]));
        lock.unlock();
        if (wake)
            room_.notify_all();
        if (file.failure)
            std::rethrow_exception(file.failure);
        return file;
    }

  private:
    // Whether a reader may take on the next file.
    bool mayRead() const { return next_ < taken_ + WINDOW && heldBytes_ < MusicImporter::AHEAD_BYTES; }
    // Whether enough is free again for the readers that wait.
    bool roomy() const { return next_ < taken_ + WINDOW / 2 && heldBytes_ < MusicImporter::AHEAD_BYTES / 2; }

    // Waits until `ready`; false when the reader is to end.
    template <typename Ready>
    bool waitForRoom(std::unique_lock<std::mutex>& lock, const std::stop_token& stop, Ready ready) {
        if (!ready()) {
            ++waitingReaders_;
            room_.wait(lock, stop, ready);
            --waitingReaders_;
        }
        return !stop.stop_requested();
    }

    void work(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!waitForRoom(lock, stop, [&] { return next_ >= files_.size() || mayRead(); }) || next_ >= files_.size())
                return;
            const std::size_t index = next_++;
            lock.unlock();
            ReadAheadFile file;
            std::optional<std::uint64_t> size;
            try {
                size = files_[index]->size();
            } catch (...) {
                file.failure = std::current_exception();
            }
            lock.lock();
            if (size && *size <= MusicImporter::MAX_MUSIC_BYTES) {
                // Its bytes count from before they are read. The file taken next always goes (one file past
                // AHEAD_BYTES at most), since nothing is freed before it is taken.
                if (!waitForRoom(lock, stop,
                                 [&] { return heldBytes_ + *size <= MusicImporter::AHEAD_BYTES || index == taken_; }))
                    return;
                heldBytes_ += *size;
                lock.unlock();
                file = read(*files_[index]);
                lock.lock();
                heldBytes_ = heldBytes_ - *size + file.heldBytes();
            } else if (!file.failure) {
                file.readInTurn = true;
            }
            slots_[index] = std::move(file);
            if (awaited_ == index)
                readable_.notify_one();
        }
    }

    ReadAheadFile read(IncomingFile& picked) const {
        ReadAheadFile file;
        try {
            file.bytes = picked.read(MusicImporter::MAX_PICKED_BYTES);
            if (file.bytes)
                file.probed = probe_(*file.bytes);
        } catch (...) {
            file.bytes.reset();
            file.failure = std::current_exception();
        }
        return file;
    }

    const std::vector<std::shared_ptr<IncomingFile>>& files_;
    const Probe probe_;
    std::mutex mutex_;
    std::condition_variable readable_;                 // the file awaited is read
    std::condition_variable_any room_;                 // half the window is free, or the file taken next may go
    std::vector<std::optional<ReadAheadFile>> slots_;  // guarded by mutex_: read and not yet taken
    std::size_t next_ = 0;                             // guarded by mutex_: the next file to read
    std::size_t taken_ = 0;                            // guarded by mutex_: the files taken
    std::uint64_t heldBytes_ = 0;                      // guarded by mutex_: the sizes of the files in slots_ and
                                                       // of those being read
    std::optional<std::size_t> awaited_;               // guarded by mutex_: the file the import waits for
    int waitingReaders_ = 0;                           // guarded by mutex_
    std::vector<std::jthread> workers_;                // last: ended first
};

}  // namespace

// The working data of one import.
class MusicImporter::Run {
  public:
    Run(MusicImporter& owner, std::stop_token stop) : owner_(owner), c_(owner.c_), stop_(std::move(stop)) {}

    ImportOutcome run(const PickedFiles& picked) {
        for (const auto& file : c_.musicFolder->list())
            known_.insert(Sha256::hex(c_.musicFolder->read(file.name)));
        reserved_ = c_.builtInNames();
        // The files of one import wait for the disk together, once, before the outcome is told.
        c_.musicFolder->startBatch();

        std::vector<std::shared_ptr<IncomingFile>> candidates;
        for (const auto& file : picked) {
            if (endsWithIgnoringCase(file->name(), ".m3u")) {
                if (auto text = ImportFormats::readPlaylist(*file))
                    pickedPlaylists_.push_back(std::move(*text));
            } else {
                candidates.push_back(file);
            }
        }
        {
            ReadAhead ahead(candidates, [this](std::span<const std::uint8_t> bytes) { return probeAlone(bytes); });
            for (std::size_t n = 0; n < candidates.size(); ++n) {
                checkStop();
                readCandidate(*candidates[n], ahead.take(n), n);
            }
        }
        storeSongSets();
        finishStoring();
        return counts();
    }

    // Puts the files stored so far in place, durable; once per run (a failure's way out calls it too). When that
    // fails, what was stored counts as not added.
    void finishStoring() {
        if (finished_)
            return;
        finished_ = true;
        try {
            c_.musicFolder->finishBatch();
        } catch (...) {
            added_ = 0;
            throw;
        }
    }

    // What the run did so far.
    ImportOutcome counts() const { return ImportOutcome{added_, alreadyThere_, rejected_}; }

    bool storedAny() const { return storedAny_; }

  private:
    struct GsfFile {
        std::string group;
        std::string name;
        Bytes bytes;
        std::string source;
    };

    void checkStop() const {
        if (stop_.stop_requested())
            throw platform::concurrent::CancelledError{};
    }

    // Counts a picked file (or an archive's member) as not usable and tells the log which and why.
    void refuse(std::string_view name, std::string_view why) {
        ++rejected_;
        if (c_.log)
            c_.log->info("Import: \"" + std::string(name) + "\" is not usable: " + std::string(why));
    }

    // What `bytes` hold when they are a music file on its own (no archive, no GSF, not too large, of a known
    // format); nothing otherwise. Any thread.
    std::optional<Probed> probeAlone(std::span<const std::uint8_t> bytes) const {
        if (isZip(bytes) || playback::api::Psf::isGsf(bytes) || bytes.size() > MAX_MUSIC_BYTES ||
            !ImportFormats::extensionOf(bytes))
            return std::nullopt;
        return probeOf(bytes, bytes);
    }

    // What `probe` (the file's bytes, or a GSF song's bundle) holds, and the checksum of `bytes`.
    Probed probeOf(std::span<const std::uint8_t> probe, std::span<const std::uint8_t> bytes) const {
        Probed probed;
        probed.soundtrack = c_.inspector->inspect(probe, &probed.whyNot);
        probed.sha256 = Sha256::hex(bytes);
        return probed;
    }

    void readCandidate(IncomingFile& file, ReadAheadFile ahead, std::size_t n) {
        auto bytes = ahead.readInTurn ? file.read(MAX_PICKED_BYTES) : std::move(ahead.bytes);
        if (!bytes) {
            refuse(file.name(), "it cannot be read or is larger than " + std::to_string(MAX_PICKED_BYTES) + " bytes");
            return;
        }
        if (isZip(*bytes)) {
            readArchive(file, std::move(*bytes), n);
            return;
        }
        const std::string name = file.name();
        if (playback::api::Psf::isGsf(*bytes)) {
            holdGsf(GsfFile{"files/" + file.place(), afterLast(name, '/'), std::move(*bytes), afterLast(name, '/')},
                    name);
            return;
        }
        take(afterLast(name, '/'), name, *bytes, pickedPlaylists_, *bytes, ahead.probed ? &*ahead.probed : nullptr);
    }

    void readArchive(IncomingFile& file, Bytes bytes, std::size_t n) {
        const auto archive =
            core::archive::ZipArchive::open(std::make_shared<core::archive::ByteArrayZipSource>(std::move(bytes)));
        const std::vector<core::archive::ZipArchive::Entry> none;
        const auto& entries = archive ? archive->entries() : none;
        const std::string archiveName = afterLast(file.name(), '/');

        std::vector<std::string> playlists = pickedPlaylists_;
        for (const auto& entry : entries) {
            const auto entryName = entry.name();
            if (!entryName || !endsWithIgnoringCase(*entryName, ".m3u"))
                continue;
            if (auto text = archive->read(entry, MAX_ARCHIVE_PLAYLIST_BYTES))
                playlists.push_back(platform::text::toValidUtf8(
                    std::string_view(reinterpret_cast<const char*>(text->data()), text->size())));
        }

        int recognized = 0;
        for (const auto& entry : entries) {
            checkStop();
            const auto entryName = entry.name();
            const bool library = entryName && core::model::ofLibraryName(*entryName).has_value();
            auto entryBytes =
                archive->read(entry, static_cast<std::int32_t>(library ? MAX_PICKED_BYTES : MAX_MUSIC_BYTES));
            if (!entryBytes || !ImportFormats::extensionOf(*entryBytes))
                continue;
            ++recognized;
            if (playback::api::Psf::isGsf(*entryBytes)) {
                std::string folder;
                if (entry.path) {
                    std::string path = *entry.path;
                    std::replace(path.begin(), path.end(), '\\', '/');
                    if (path.find('/') != std::string::npos)
                        folder = beforeLast(path, '/');
                }
                holdGsf(GsfFile{"archive " + std::to_string(n) + "/" + folder,
                                entryName.value_or("song " + std::to_string(recognized)), std::move(*entryBytes),
                                archiveName},
                        archiveName + ": " + entry.path.value_or(entryName.value_or("?")));
                continue;
            }
            take(entryName, entryName.value_or(beforeLast(archiveName, '.')), *entryBytes, playlists, *entryBytes);
        }
        if (recognized == 0)
            refuse(file.name(), archive ? "the archive holds no music file this player knows"
                                        : "it is no zip archive that can be read");
    }

    // Every GSF-type file waits in memory for its set; past the import's budget a file is turned down.
    void holdGsf(GsfFile file, std::string_view shownName) {
        if (gsfBytesHeld_ + file.bytes.size() > owner_.gsfBudgetBytes_) {
            refuse(shownName,
                   "the GSF files of one import may hold at most " + std::to_string(owner_.gsfBudgetBytes_) + " bytes");
            return;
        }
        gsfBytesHeld_ += file.bytes.size();
        gsfFiles_.push_back(std::move(file));
    }

    bool isKnown(const std::string& hex) const { return known_.count(hex) > 0 || c_.containsFile(hex); }

    // `ahead`: what `probe` was found to hold before (null: it is probed now), handed on to `remembered`.
    void take(const std::optional<std::string>& key, const std::string& name, std::span<const std::uint8_t> bytes,
              const std::vector<std::string>& playlists, std::span<const std::uint8_t> probe, Probed* ahead = nullptr) {
        const auto ext = ImportFormats::extensionOf(bytes);
        if (bytes.size() > MAX_MUSIC_BYTES) {
            refuse(name, "a music file may have at most " + std::to_string(MAX_MUSIC_BYTES) + " bytes");
            return;
        }
        if (!ext) {
            refuse(name, "its first bytes are those of no music format this player knows");
            return;
        }
        std::optional<Probed> now;
        Probed& probed = ahead ? *ahead : now.emplace(probeOf(probe, bytes));
        if (!probed.soundtrack) {
            refuse(name, "it does not play: " + probed.whyNot);
            return;
        }
        const std::string hex = probed.sha256;
        if (isKnown(hex)) {
            ++alreadyThere_;
            return;
        }
        const std::string stored = c_.musicFolder->add(name, *ext, bytes, reserved_);
        storedAny_ = true;
        // The catalog's scan reads these bytes as they are; a GSF song's bundle it reads is its own.
        if (c_.remembered && probe.data() == bytes.data())
            c_.remembered->remember(hex, std::move(*probed.soundtrack));
        if (key) {
            std::string lines;
            for (const auto& text : playlists) {
                for (const auto& line : core::catalog::MusicFileSongLines::linesFor(text, *key))
                    lines += line + "\n";
            }
            if (!lines.empty())
                c_.musicFolder->putPlaylist(stored, lines);
        }
        known_.insert(hex);
        ++added_;
    }

    using Available = std::map<std::string, const GsfFile*>;
    using Libraries = std::vector<std::pair<std::string, Bytes>>;

    // Libraries nest at most as deep as the library store and the player follow them.
    static bool gather(std::span<const std::uint8_t> bytes, const Available& available, Libraries& into, int depth) {
        for (const auto& library : SongFiles::librariesOf(bytes)) {
            if (std::any_of(into.begin(), into.end(), [&](const auto& held) { return held.first == library; }))
                continue;
            const auto found = available.find(lower(library));
            if (found == available.end())
                return false;
            if (depth >= LibrarySoundtrackStore::MAX_LIBRARY_DEPTH || found->second->bytes.size() > MAX_PICKED_BYTES ||
                !MusicFileNames::isPlainName(library))
                return false;
            into.emplace_back(library, found->second->bytes);
            if (!gather(found->second->bytes, available, into, depth + 1))
                return false;
        }
        return true;
    }

    // The lower-case names of those of `available` that are libraries, at any depth, of one of `songs`.
    static std::set<std::string> reachableLibraries(const std::vector<const GsfFile*>& songs,
                                                    const Available& available) {
        std::set<std::string> reached;
        std::vector<const GsfFile*> pending(songs.begin(), songs.end());
        while (!pending.empty()) {
            const GsfFile* file = pending.back();
            pending.pop_back();
            for (const auto& library : SongFiles::librariesOf(file->bytes)) {
                const auto found = available.find(lower(library));
                if (found != available.end() && reached.insert(found->first).second)
                    pending.push_back(found->second);
            }
        }
        for (const auto* song : songs)
            reached.erase(lower(song->name));
        return reached;
    }

    void storeSongSets() {
        std::vector<std::string> order;
        std::map<std::string, std::vector<const GsfFile*>> groups;
        for (const auto& file : gsfFiles_) {
            auto& members = groups[file.group];
            if (members.empty())
                order.push_back(file.group);
            members.push_back(&file);
        }
        for (const auto& group : order)
            storeSongSet(groups[group]);
    }

    void storeSongSet(const std::vector<const GsfFile*>& members) {
        Available available;
        std::set<std::string> referenced;
        for (const auto* member : members) {
            available[lower(member->name)] = member;
            for (const auto& library : SongFiles::librariesOf(member->bytes))
                referenced.insert(lower(library));
        }
        std::vector<const GsfFile*> songs;
        for (const auto* member : members) {
            if (!referenced.count(lower(member->name)))
                songs.push_back(member);
        }
        std::stable_sort(songs.begin(), songs.end(), [](const auto* a, const auto* b) { return a->name < b->name; });
        // A file that is some file's library but hangs under no song (it names itself, or two name each other)
        // is neither a song nor any song's library: turned down, so that every picked file is counted.
        const auto reached = reachableLibraries(songs, available);
        for (const auto* member : members) {
            if (referenced.count(lower(member->name)) && !reached.count(lower(member->name)))
                refuse(member->name, "it is a GSF library that no song beside it leads to");
        }

        std::optional<std::string> stem;
        std::optional<bool> probePlays;
        std::string setWhyNot;
        std::set<std::string> writtenLibraries;
        std::set<std::string> storedSongs;
        for (const auto* song : songs) {
            checkStop();
            Libraries libraries;
            if (song->bytes.size() > MAX_MUSIC_BYTES) {
                refuse(song->name, "a music file may have at most " + std::to_string(MAX_MUSIC_BYTES) + " bytes");
                continue;
            }
            if (!gather(song->bytes, available, libraries, 0)) {
                refuse(song->name, "a GSF library it needs was not picked with it, or is too large or too deep");
                continue;
            }
            if (libraries.empty()) {
                if (core::model::ofLibraryName(song->name)) {
                    refuse(song->name, "it is a GSF library that no song picked with it uses");
                } else {
                    const auto bundle = playback::api::SourceBundle::complete(song->bytes, {});
                    take(song->name, song->name, song->bytes, {}, bundle);
                }
                continue;
            }
            const std::string hex = Sha256::hex(song->bytes);
            if (isKnown(hex)) {
                ++alreadyThere_;
                continue;
            }
            if (!probePlays) {
                const auto bundle = playback::api::SourceBundle::complete(song->bytes, libraries);
                probePlays = c_.inspector->inspect(bundle, &setWhyNot).has_value();
            }
            if (!*probePlays) {
                refuse(song->name, "it does not play with its libraries: " + setWhyNot);
                continue;
            }
            if (!stem)
                stem = stemFor(*song, libraries);
            for (const auto& [library, bytes] : libraries) {
                const auto storedName = SongFiles::libraryName(*stem + "@", library);
                if (!storedName || !writtenLibraries.insert(*storedName).second)
                    continue;
                c_.musicFolder->put(*storedName, bytes);
                storedAny_ = true;
            }
            const std::string ending =
                "." + std::string(core::model::otherExtensions(core::model::SoundtrackFormat::GSF).front());
            const std::string storedName =
                MusicFileNames::unique(*stem + "@" + MusicFileNames::baseName(song->name), ending,
                                       [&](const std::string& candidate) { return storedSongs.count(candidate) > 0; });
            storedSongs.insert(storedName);
            c_.musicFolder->put(storedName, song->bytes);
            storedAny_ = true;
            known_.insert(hex);
            ++added_;
        }
    }

    std::string stemFor(const GsfFile& song, const Libraries& libraries) {
        const std::string origin = song.source == song.name ? libraries.front().first : song.source;
        const std::string base = beforeLast(MusicFileNames::baseName(origin), '.');
        std::set<std::string> taken;
        for (const auto& file : c_.musicFolder->list())
            taken.insert(setPrefixOf(file.name));
        for (const auto& name : reserved_)
            taken.insert(setPrefixOf(name));
        if (!taken.count(base + "@"))
            return base;
        for (int number = 2;; ++number) {
            std::string candidate = base + " (" + std::to_string(number) + ")";
            if (!taken.count(candidate + "@"))
                return candidate;
        }
    }

    MusicImporter& owner_;
    const Collaborators& c_;
    std::stop_token stop_;
    std::int32_t added_ = 0;
    std::int32_t alreadyThere_ = 0;
    std::int32_t rejected_ = 0;
    std::set<std::string> known_;
    std::set<std::string> reserved_;
    std::vector<std::string> pickedPlaylists_;
    std::vector<GsfFile> gsfFiles_;
    std::uint64_t gsfBytesHeld_ = 0;
    bool storedAny_ = false;
    bool finished_ = false;
};

MusicImporter::MusicImporter(Collaborators collaborators, std::uint64_t gsfBudgetBytes,
                             platform::concurrent::DispatcherPtr io)
    : c_(std::move(collaborators)),
      gsfBudgetBytes_(gsfBudgetBytes),
      io_(io ? std::move(io) : platform::concurrent::Dispatchers::io()) {}

ImportOutcome MusicImporter::import(const Pick& pick, std::stop_token stop) {
    raise(runningImports_, 1);
    struct Lower {
        MusicImporter& self;
        ~Lower() { raise(self.runningImports_, -1); }
    } lowerWhenDone{*this};
    PickedFiles picked = pick(stop);
    std::lock_guard lock(mutex_);
    return importNow(std::move(picked), stop);
}

ImportOutcome MusicImporter::importNow(PickedFiles picked, std::stop_token stop) {
    // What the run remembered of the files it stored serves its refresh (or the one after a failure) only.
    struct Forget {
        const std::shared_ptr<RememberedProbes>& remembered;
        ~Forget() {
            if (remembered)
                remembered->forget();
        }
    } forgetWhenDone{c_.remembered};
    // The run's working data (the checksums of the folder's files, ...) and the picked files go before the
    // catalog's refresh, which holds a whole catalog for a moment.
    auto run = std::make_unique<Run>(*this, stop);
    ImportOutcome outcome;
    try {
        outcome = run->run(picked);
    } catch (const std::exception& error) {
        finishAfterFailure(*run);
        // The screen tells the failure in place of the outcome of an earlier import.
        ImportOutcome failed = run->counts();
        const auto* io = dynamic_cast<const platform::files::IoError*>(&error);
        failed.failure = io && io->kind() == platform::files::IoErrorKind::NO_SPACE
                             ? core::userdata::ImportFailure::NO_SPACE
                             : core::userdata::ImportFailure::NOT_STORED;
        lastOutcome_.setValue(failed);
        refreshAfterFailure(*run, stop);
        throw;
    } catch (...) {
        finishAfterFailure(*run);
        refreshAfterFailure(*run, stop);
        throw;
    }
    run.reset();
    PickedFiles().swap(picked);
    lastOutcome_.setValue(outcome);
    if (outcome.added >= 1) {
        raise(folderVersion_, 1);
        c_.refreshCatalog(stop);
    }
    return outcome;
}

void MusicImporter::finishAfterFailure(Run& run) {
    // Files stored before the failure stay.
    try {
        run.finishStoring();
    } catch (...) {
        // The first failure is the one the caller hears of.
    }
}

void MusicImporter::refreshAfterFailure(const Run& run, std::stop_token stop) {
    // Files stored before the failure stay: the list and the catalog must show them.
    if (!run.storedAny())
        return;
    raise(folderVersion_, 1);
    try {
        c_.refreshCatalog(stop);
    } catch (...) {
        // The first failure is the one the caller hears of.
    }
}

void MusicImporter::remove(const std::string& name) {
    std::lock_guard lock(mutex_);
    std::optional<Bytes> bytes;
    if (c_.musicFolder->has(name))
        bytes = c_.musicFolder->read(name);
    std::optional<std::string> queuePrefix;
    if (bytes)
        queuePrefix = Sha256::hex(*bytes).substr(0, 16) + ":";
    if (!c_.musicFolder->remove(name))
        return;
    const std::string setPrefix = setPrefixOf(name);
    if (!setPrefix.empty() && bytes) {
        const auto left = c_.musicFolder->list();
        const bool setLives =
            std::any_of(left.begin(), left.end(), [&](const auto& file) { return file.name.rfind(setPrefix, 0) == 0; });
        if (!setLives) {
            std::vector<std::string> libraries;
            collect(name, *bytes, libraries, 0);
            for (const auto& library : libraries)
                c_.musicFolder->remove(library);
        }
    }
    raise(folderVersion_, 1);
    if (queuePrefix)
        c_.dropQueueOf(*queuePrefix);
    c_.refreshCatalog({});
}

void MusicImporter::collect(const std::string& songName, const Bytes& bytes, std::vector<std::string>& into,
                            int depth) {
    for (const auto& library : SongFiles::librariesOf(bytes)) {
        const auto stored = SongFiles::libraryName(songName, library);
        if (!stored || depth >= LibrarySoundtrackStore::MAX_LIBRARY_DEPTH)
            continue;
        if (std::find(into.begin(), into.end(), *stored) != into.end())
            continue;
        into.push_back(*stored);
        if (c_.musicFolder->has(*stored))
            collect(songName, c_.musicFolder->read(*stored), into, depth + 1);
    }
}

platform::concurrent::Flow<bool> MusicImporter::busy() {
    return platform::concurrent::distinctUntilChanged(
        platform::concurrent::map(runningImports_.asStateFlow(), [](int running) { return running >= 1; }));
}

platform::concurrent::Flow<std::vector<core::userdata::ImportedFile>> MusicImporter::files() {
    return platform::concurrent::mapOn(
        folderVersion_.asStateFlow(), io_, [folder = c_.musicFolder](int) { return folder->list(); },
        "Listing the imported music");
}

void MusicImporter::noFileChooser() {
    lastOutcome_.setValue(ImportOutcome{.noFileChooser = true});
}

platform::concurrent::Flow<std::optional<ImportOutcome>> MusicImporter::lastOutcome() {
    return lastOutcome_.asStateFlow();
}

}  // namespace orv::services::library
