// Design note. States: open (song -1: render writes silence, seek does nothing) -> kss_start(n) -> rendering
// -> ended (fade end, eight seconds within -7..7, or the machine stopped; render writes silence) -> kss_start or
// kss_seek clears the end; kss_set_fade clears it when the new fade ends after the position. Snapshots belong to
// the current song: keep() adds one where a chunk begins once an interval has passed, thinning to every second
// one (and doubling the interval) when all slots are full; kss_seek restores the last one at or before its
// target, else restarts the song when going back; a start of another song discards them.
#include "playback/native/KssPlayer.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <string_view>

#include "platform/kss/GmeKssMachine.hpp"

namespace orv::playback::native {

namespace {

constexpr std::size_t HEADER_LENGTH = 16;
constexpr std::size_t DEVICE_FLAGS_INDEX = 15;
constexpr std::uint8_t SEGA_CHIP_FLAG = 0x02;
constexpr std::int64_t SNAPSHOT_SECONDS = 10;
constexpr std::int64_t SILENT_SECONDS = 8;
constexpr std::int32_t QUIET_LEVEL = 7;  // samples within -7..7 count as near-silence
// Frame counts from milliseconds saturate here, so fade start plus length never overflows.
constexpr std::int64_t MAX_FRAMES = std::numeric_limits<std::int64_t>::max() / 4;

void writeError(char* error, std::uint64_t errorSize, std::string_view sentence) {
    if (error == nullptr || errorSize == 0) {
        return;
    }
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(sentence.size(), errorSize - 1));
    std::memcpy(error, sentence.data(), length);
    error[length] = '\0';
}

std::int64_t msToFrames(std::int64_t ms, std::int32_t rate) {
    const auto frames = static_cast<__int128>(std::max<std::int64_t>(ms, 0)) * rate / 1000;
    return static_cast<std::int64_t>(std::min<__int128>(frames, MAX_FRAMES));
}

bool isKssSignature(const std::uint8_t* data) {
    return std::memcmp(data, "KSCC", 4) == 0 || std::memcmp(data, "KSSX", 4) == 0;
}

void resetMachine(KssPlayer* player) {
    player->machine->reset(player->song);
}

void freeSnapshots(KssPlayer* player) {
    for (KssSnapshot& snapshot : player->snapshots) {
        snapshot = KssSnapshot{};
    }
    player->snapshotCount = 0;
}

// Takes a snapshot at the current position when one is due; a state that cannot be allocated is skipped.
void keep(KssPlayer* player) {
    if (player->stateSize <= 0) {
        return;
    }
    auto due = [player] {
        const std::int64_t last =
            player->snapshotCount == 0 ? 0 : player->snapshots[player->snapshotCount - 1].position;
        return player->position >= last + player->snapshotInterval;
    };
    if (!due()) {
        return;
    }
    if (player->snapshotCount == KssPlayer::SNAPSHOT_SLOTS) {
        for (std::int32_t i = 0; i < KssPlayer::SNAPSHOT_SLOTS / 2; ++i) {
            player->snapshots[i] = std::move(player->snapshots[2 * i + 1]);
        }
        for (std::int32_t i = KssPlayer::SNAPSHOT_SLOTS / 2; i < KssPlayer::SNAPSHOT_SLOTS; ++i) {
            player->snapshots[i] = KssSnapshot{};
        }
        player->snapshotCount = KssPlayer::SNAPSHOT_SLOTS / 2;
        player->snapshotInterval *= 2;
        if (!due()) {
            return;
        }
    }
    try {
        KssSnapshot& slot = player->snapshots[player->snapshotCount];
        slot.state.resize(static_cast<std::size_t>(player->stateSize));
        player->machine->saveState(slot.state);
        slot.position = player->position;
        ++player->snapshotCount;
    } catch (const std::bad_alloc&) {
        player->snapshots[player->snapshotCount] = KssSnapshot{};
    }
}

}  // namespace

std::unique_ptr<KssPlayer> kss_open(const std::uint8_t* data, std::uint64_t size, std::int32_t rate, char* error,
                                    std::uint64_t errorSize) {
    return kss_open_on(platform::kss::GmeKssMachine::open, data, size, rate, error, errorSize);
}

std::unique_ptr<KssPlayer> kss_open_on(const platform::kss::KssMachineOpener& opener, const std::uint8_t* data,
                                       std::uint64_t size, std::int32_t rate, char* error, std::uint64_t errorSize) {
    writeError(error, errorSize, "");
    if (size < HEADER_LENGTH || data == nullptr || rate < 1 || !isKssSignature(data)) {
        writeError(error, errorSize, "Not an MSX music file");
        return nullptr;
    }
    if ((data[DEVICE_FLAGS_INDEX] & SEGA_CHIP_FLAG) != 0) {
        writeError(error, errorSize, "A KSS file for Sega's sound chip, not the MSX's");
        return nullptr;
    }
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        writeError(error, errorSize, "An MSX music file larger than any there is");
        return nullptr;
    }
    try {
        auto player = std::make_unique<KssPlayer>();
        player->rate = rate;
        player->snapshotInterval = static_cast<std::int64_t>(rate) * SNAPSHOT_SECONDS;
        player->machine = opener(std::span(data, static_cast<std::size_t>(size)), rate);
        if (player->machine == nullptr) {
            writeError(error, errorSize, "The MSX music file could not be read");
            return nullptr;
        }
        return player;
    } catch (const std::bad_alloc&) {
        writeError(error, errorSize, "Out of memory");
        return nullptr;
    }
}

void kss_close(std::unique_ptr<KssPlayer> player) {
    player.reset();
}

std::int32_t kss_start(KssPlayer* player, std::int32_t song) {
    if (static_cast<std::uint32_t>(song) >= static_cast<std::uint32_t>(KssPlayer::SONG_COUNT)) {
        return 0;
    }
    if (song != player->song) {
        freeSnapshots(player);
        player->snapshotInterval = static_cast<std::int64_t>(player->rate) * SNAPSHOT_SECONDS;
        player->song = song;
    }
    player->fadeStart = -1;
    player->fadeLength = 0;
    resetMachine(player);
    player->position = 0;
    player->silentRun = 0;
    player->ended = 0;
    if (player->stateSize == 0) {
        player->stateSize = std::max<std::int32_t>(player->machine->stateSize(), 0);
    }
    return 1;
}

void kss_render(KssPlayer* player, std::int16_t* output, std::int32_t frames) {
    if (frames <= 0) {
        return;
    }
    std::int16_t* out = output;
    std::int32_t remaining = frames;
    if (player->song < 0) {
        std::fill_n(out, 2 * static_cast<std::size_t>(remaining), std::int16_t{0});
        return;
    }
    while (remaining > 0) {
        if (player->ended != 0) {
            std::fill_n(out, 2 * static_cast<std::size_t>(remaining), std::int16_t{0});
            return;
        }
        keep(player);
        const std::int32_t n = std::min(remaining, KssPlayer::CHUNK_FRAMES);
        player->machine->calculate(std::span(player->buffer).first(static_cast<std::size_t>(n)));
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int64_t p = player->position + i;
            std::int64_t s = player->buffer[static_cast<std::size_t>(i)];
            if (player->fadeStart >= 0 && p >= player->fadeStart) {
                if (p - player->fadeStart >= player->fadeLength) {
                    std::fill(out + 2 * static_cast<std::size_t>(i), out + 2 * static_cast<std::size_t>(n),
                              std::int16_t{0});
                    player->ended = 1;
                    break;
                }
                // 128 bits: a fade of many hours times a full-scale sample exceeds 64.
                s = static_cast<std::int64_t>(static_cast<__int128>(s) * (player->fadeStart + player->fadeLength - p) /
                                              player->fadeLength);
            }
            out[2 * static_cast<std::size_t>(i)] = static_cast<std::int16_t>(s);
            out[2 * static_cast<std::size_t>(i) + 1] = static_cast<std::int16_t>(s);
            if (s >= -QUIET_LEVEL && s <= QUIET_LEVEL) {
                ++player->silentRun;
            } else {
                player->silentRun = 0;
            }
        }
        player->position += n;
        if (player->silentRun >= SILENT_SECONDS * player->rate || player->machine->stopped()) {
            player->ended = 1;
        }
        out += 2 * static_cast<std::size_t>(n);
        remaining -= n;
    }
}

std::int64_t kss_position_ms(const KssPlayer* player) {
    return player->position * 1000 / player->rate;
}

void kss_seek(KssPlayer* player, std::int64_t ms, const KssSeekStop& stop) {
    if (player->song < 0) {
        return;
    }
    const std::int64_t target = msToFrames(ms, player->rate);
    bool restored = false;
    if (player->snapshotCount > 0 && player->snapshots[0].position <= target) {
        std::int32_t index = 0;
        while (index + 1 < player->snapshotCount && player->snapshots[index + 1].position <= target) {
            ++index;
        }
        const KssSnapshot& snapshot = player->snapshots[index];
        if (target < player->position || snapshot.position > player->position) {
            player->machine->loadState(snapshot.state);
            player->position = snapshot.position;
            restored = true;
        }
    }
    if (!restored && target < player->position) {
        resetMachine(player);
        player->position = 0;
    }
    player->ended = 0;
    player->silentRun = 0;
    while (player->position < target) {
        if (stop && stop()) {
            return;
        }
        keep(player);
        const auto n =
            static_cast<std::int32_t>(std::min<std::int64_t>(target - player->position, KssPlayer::CHUNK_FRAMES));
        player->machine->calculate(std::span(player->buffer).first(static_cast<std::size_t>(n)));
        player->position += n;
    }
}

void kss_set_fade(KssPlayer* player, std::int64_t startMs, std::int64_t lengthMs) {
    player->fadeStart = msToFrames(startMs, player->rate);
    player->fadeLength = msToFrames(lengthMs, player->rate);
    if (player->position < player->fadeStart + player->fadeLength) {
        player->ended = 0;
    }
}

std::int32_t kss_ended(const KssPlayer* player) {
    return player->ended;
}

}  // namespace orv::playback::native
