// The music file scan. Nine parties share one pass: the caller hands out file indexes in order through an
// atomic counter (each index goes to exactly one worker, so each result slot has one writer and needs no lock)
// and eight workers on threads of their own claim indexes until none is left or the group is stopped. The slots
// are read only after every worker has been joined. A worker's failure stops the group (TaskGroup), and join()
// rethrows it; at most eight files' bytes are alive at once, each only while its worker scans it.
#include "core/catalog/MusicFileScan.hpp"

#include <algorithm>
#include <atomic>
#include <exception>

#include "core/catalog/MusicFileSongLines.hpp"
#include "core/catalog/SoundtrackHeaders.hpp"
#include "platform/bytes/LittleEndian.hpp"
#include "platform/concurrent/CancelledError.hpp"
#include "platform/concurrent/TaskGroup.hpp"
#include "platform/errors/StateError.hpp"
#include "platform/hash/Sha256.hpp"
#include "platform/text/LowerCase.hpp"
#include "platform/text/Utf16.hpp"

namespace orv::core::catalog {

using model::GameSystem;

namespace {

using Bytes = std::span<const std::uint8_t>;

bool startsWith(Bytes bytes, std::span<const std::uint8_t> signature) {
    return SoundtrackHeaders::startsWith(bytes, signature);
}

bool isKss(Bytes bytes) {
    return startsWith(bytes, SoundtrackHeaders::KSCC_SIGNATURE) || startsWith(bytes, SoundtrackHeaders::KSSX_SIGNATURE);
}

// The NSFE INFO chunk's expansion flags, when the chunk is found and long enough.
bool nsfeUsesFds(Bytes bytes) {
    std::size_t offset = SoundtrackHeaders::NSFE_SIGNATURE.size();
    while (offset + 8 <= bytes.size()) {
        const auto length = static_cast<std::int32_t>(platform::bytes::le32(bytes, offset));
        const auto name = bytes.subspan(offset + 4, 4);
        const std::size_t left = bytes.size() - (offset + 8);
        if (length < 0 || static_cast<std::size_t>(length) > left)
            return false;
        if (std::equal(name.begin(), name.end(), "INFO")) {
            return length >= SoundtrackHeaders::NSFE_INFO_MIN_LENGTH &&
                   (bytes[offset + 8 + SoundtrackHeaders::NSFE_INFO_EXPANSION_OFFSET] &
                    SoundtrackHeaders::FDS_EXPANSION_FLAG) != 0;
        }
        if (std::equal(name.begin(), name.end(), "NEND"))
            return false;
        offset += 8 + static_cast<std::size_t>(length);
    }
    return false;
}

// Whether an uncompressed VGM's header clocks the MSX's own chips (the AY-3-8910, the Y8950, the SCC; the YM2413
// may join them) and no chip the MSX lacks. Clocks are read only within the header, before the command data.
bool clocksOnlyMsxChips(Bytes bytes) {
    if (bytes.size() < 0x40 ||
        platform::bytes::le32(bytes, SoundtrackHeaders::VGM_VERSION_OFFSET) < SoundtrackHeaders::VGM_MSX_CHIPS_VERSION)
        return false;
    const std::uint32_t relative = platform::bytes::le32(bytes, SoundtrackHeaders::VGM_DATA_OFFSET_OFFSET);
    const std::size_t dataOffset =
        relative == 0 ? 0x40 : static_cast<std::size_t>(SoundtrackHeaders::VGM_DATA_OFFSET_OFFSET) + relative;
    const std::size_t headerEnd = std::min(dataOffset, bytes.size());
    const auto clocked = [&](int offset) {
        const auto at = static_cast<std::size_t>(offset);
        return at + 4 <= headerEnd && (platform::bytes::le32(bytes, at) & 0x3FFFFFFF) != 0;
    };
    const auto& msx = SoundtrackHeaders::VGM_MSX_CHIP_CLOCK_OFFSETS;
    const auto& others = SoundtrackHeaders::VGM_OTHER_CHIP_CLOCK_OFFSETS;
    return std::any_of(msx.begin(), msx.end(), clocked) && std::none_of(others.begin(), others.end(), clocked);
}

std::optional<GameSystem> vgmSystem(Bytes bytes, const std::optional<InspectedSoundtrack>& inspected) {
    if (inspected && inspected->system) {
        const std::string text = platform::text::lowercase(*inspected->system);
        if (text.find("sms/genesis") == std::string::npos) {
            auto containsAny = [&](std::initializer_list<std::string_view> words) {
                return std::any_of(words.begin(), words.end(),
                                   [&](std::string_view w) { return text.find(w) != std::string::npos; });
            };
            if (containsAny({"mega drive", "megadrive", "mega-drive", "genesis"}))
                return GameSystem::MD;
            if (containsAny({"game gear", "gamegear", "game-gear"}))
                return GameSystem::GG;
            if (containsAny({"master system", "mark iii", "mark 3", "sg-1000"}))
                return GameSystem::SMS;
            if (containsAny({"msx2"}))
                return GameSystem::MSX2;
            if (containsAny({"msx"}))
                return GameSystem::MSX;
        }
    }
    if (startsWith(bytes, SoundtrackHeaders::VGM_SIGNATURE) && bytes.size() >= 48 &&
        static_cast<std::int32_t>(platform::bytes::le32(bytes, SoundtrackHeaders::VGM_VERSION_OFFSET)) >= 0x110) {
        if (platform::bytes::le32(bytes, SoundtrackHeaders::VGM_YM2612_CLOCK_OFFSET) != 0)
            return GameSystem::MD;
        return clocksOnlyMsxChips(bytes) ? GameSystem::MSX : GameSystem::SMS;
    }
    return std::nullopt;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const ScannedFile& f) {
    model::RecordText(out, "ScannedFile")
        .field("fileName", f.fileName)
        .field("sha256", f.sha256)
        .field("inspected", f.inspected)
        .field("system", f.system)
        .field("songs", f.songs)
        .field("playlistText", f.playlistText)
        .field("inspectFailure", f.inspectFailure)
        .field("readFailure", f.readFailure);
    return out;
}

std::optional<GameSystem> MusicFileScan::headerSystem(Bytes bytes,
                                                      const std::optional<InspectedSoundtrack>& inspected) {
    if (startsWith(bytes, SoundtrackHeaders::NSF_SIGNATURE) && bytes.size() >= 124 &&
        (bytes[SoundtrackHeaders::NSF_EXPANSION_OFFSET] & SoundtrackHeaders::FDS_EXPANSION_FLAG) != 0)
        return GameSystem::FDS;
    if (startsWith(bytes, SoundtrackHeaders::NSFE_SIGNATURE) && nsfeUsesFds(bytes))
        return GameSystem::FDS;
    if (startsWith(bytes, SoundtrackHeaders::VGM_SIGNATURE) || startsWith(bytes, SoundtrackHeaders::GZIP_SIGNATURE))
        return vgmSystem(bytes, inspected);
    if (startsWith(bytes, SoundtrackHeaders::SGC_SIGNATURE) && bytes.size() >= 41) {
        switch (bytes[SoundtrackHeaders::SGC_SYSTEM_OFFSET]) {
            case SoundtrackHeaders::SGC_MASTER_SYSTEM:
                return GameSystem::SMS;
            case SoundtrackHeaders::SGC_GAME_GEAR:
                return GameSystem::GG;
            default:
                return std::nullopt;
        }
    }
    if (isKss(bytes) && bytes.size() >= 16) {
        const std::uint8_t flags = bytes[SoundtrackHeaders::KSS_DEVICE_FLAGS_OFFSET];
        if ((flags & SoundtrackHeaders::KSS_SN76489_FLAG) != 0)
            return (flags & SoundtrackHeaders::KSS_GAME_GEAR_FLAG) != 0 ? GameSystem::GG : GameSystem::SMS;
        return GameSystem::MSX;
    }
    return std::nullopt;
}

std::optional<PlaylistSong> MusicFileScan::headerSong(Bytes bytes) {
    if (bytes.size() >= 6 && startsWith(bytes, SoundtrackHeaders::HES_SIGNATURE))
        return PlaylistSong{.subsong = bytes[SoundtrackHeaders::HES_FIRST_SONG_OFFSET]};
    if (startsWith(bytes, SoundtrackHeaders::KSSX_SIGNATURE) && bytes.size() >= 26) {
        const auto at = SoundtrackHeaders::KSSX_FIRST_SONG_OFFSET;
        return PlaylistSong{.subsong = bytes[at] | bytes[at + 1] << 8};
    }
    if (isKss(bytes))
        return PlaylistSong{.subsong = 0};
    return std::nullopt;
}

ScannedFile MusicFileScan::scan(SoundtrackFileStore& store, SoundtrackFileInspector& inspector,
                                const std::string& fileName, const std::unordered_map<std::string, std::string>& known,
                                ScanDepth depth) {
    ScannedFile result{.fileName = fileName};
    // One file that cannot be read (no permission, too large, a name the folder cannot take) or that a decoder
    // chokes on must not keep every other file out of the catalog: it is marked and skipped.
    std::vector<std::uint8_t> bytes;
    try {
        bytes = store.read(fileName);
        result.playlistText = store.readPlaylist(fileName).value_or("");
    } catch (const platform::concurrent::CancelledError&) {
        throw;
    } catch (const std::exception& error) {
        result.playlistText.clear();
        result.readFailure = error.what();
        return result;
    }
    std::string checksum;
    if (auto it = known.find(fileName); it != known.end())
        checksum = platform::text::lowercase(it->second);
    result.sha256 = platform::hash::Sha256::isHex(checksum) ? std::move(checksum) : platform::hash::Sha256::hex(bytes);
    if (depth == ScanDepth::CHECKSUMS)
        return result;

    try {
        result.inspected = inspector.inspect(bytes);
    } catch (const std::exception& error) {
        result.inspectFailure = error.what();
    }

    std::vector<PlaylistSong> listed = MusicFileSongLines::parse(result.playlistText);
    if (!listed.empty()) {
        result.songs = std::move(listed);
    } else if (auto song = headerSong(bytes)) {
        result.songs = std::vector<PlaylistSong>{*song};
    }

    result.system = headerSystem(bytes, result.inspected);
    return result;
}

std::vector<ScannedFile> MusicFileScan::scanFiles(SoundtrackFileStore& store, SoundtrackFileInspector& inspector,
                                                  std::stop_token stop, ScanDepth depth) {
    const auto known = store.knownChecksums();
    std::vector<std::string> names = store.listFiles();
    // Stores list their sources one after the other, each in order as a rule: two sorted runs are merged,
    // anything else is sorted.
    const platform::text::Utf16Less less;
    const auto second = std::is_sorted_until(names.begin(), names.end(), less);
    if (std::is_sorted(second, names.end(), less))
        std::inplace_merge(names.begin(), second, names.end(), less);
    else
        std::sort(names.begin(), names.end(), less);

    std::vector<std::optional<ScannedFile>> slots(names.size());
    std::atomic<std::size_t> next{0};
    {
        platform::concurrent::TaskGroup group(stop);
        for (int i = 0; i < WORKERS; ++i) {
            group.spawn([&](std::stop_token workerStop) {
                for (;;) {
                    if (workerStop.stop_requested())
                        return;
                    const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
                    if (index >= names.size())
                        return;
                    slots[index] = scan(store, inspector, names[index], known, depth);
                }
            });
        }
        group.join();
    }
    if (stop.stop_requested())
        throw platform::concurrent::CancelledError{};

    std::vector<ScannedFile> files;
    files.reserve(slots.size());
    for (auto& slot : slots) {
        if (!slot)
            throw platform::errors::StateError("A music file was left unscanned");
        files.push_back(std::move(*slot));
    }
    return files;
}

}  // namespace orv::core::catalog
