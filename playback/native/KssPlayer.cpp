// Design note. States: open (song -1: render writes silence, seek does nothing) -> kss_start(n) -> rendering
// -> ended (fade end, eight seconds within -7..7, or the machine stopped; render writes silence) -> kss_start or
// kss_seek clears the end; kss_set_fade clears it when the new fade ends after the position. Snapshots belong to
// the current song: one is kept where a chunk begins once an interval has passed (the ladder thins them when
// full); kss_seek restores the last one at or before its target, else restarts the song when going back; a
// start of another song discards them.
#include "playback/native/KssPlayer.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <string_view>

#include "machines/msx/GmeKssMachine.hpp"
#include "platform/lang/VectorClones.hpp"
#include "playback/api/Kss.hpp"
#include "playback/native/KssPlayerProbes.hpp"
#include "playback/native/SnapshotLadder.hpp"
#include "playback/native/TrackEnd.hpp"

namespace orv::playback::native {

namespace {

constexpr std::int64_t SNAPSHOT_SECONDS = 10;

void writeError(char* error, std::uint64_t errorSize, std::string_view sentence) {
    if (error == nullptr || errorSize == 0) {
        return;
    }
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(sentence.size(), errorSize - 1));
    std::memcpy(error, sentence.data(), length);
    error[length] = '\0';
}

}  // namespace

struct KssPlayer {
    std::unique_ptr<machines::driver::MusicMachine> machine;
    std::int32_t rate = 0;      // output rate, Hz
    std::int32_t song = -1;     // the song started last; -1 before the first start
    std::int64_t position = 0;  // frames produced since the song started
    TrackEnd end;
    std::array<std::int16_t, 2 * KSS_CHUNK_FRAMES> buffer{};  // a run of the machine (two chunks at most): the left
    std::array<std::int16_t, 2 * KSS_CHUNK_FRAMES> right{};   // and the right, when the machine pans
    bool pans = true;                                         // the machine's pans()
    SnapshotLadder snapshots;
    std::int32_t stateSize = 0;  // bytes of one machine state; 0 until the first start, or when none
};

namespace {

// Takes a snapshot at the current position when one is due.
void keep(KssPlayer* player) {
    player->snapshots.keep(player->position, player->stateSize, [player](std::vector<std::uint8_t>& state) {
        player->machine->saveState(state);
        return true;
    });
}

// `left` and `right` (as long) as interleaved frames at `out`.
ORV_VECTOR_CLONES void interleave(std::span<const std::int16_t> left, std::span<const std::int16_t> right,
                                  std::int16_t* out) {
    for (std::size_t i = 0; i < left.size(); ++i) {
        out[2 * i] = left[i];
        out[2 * i + 1] = right[i];
    }
}

// `mono` on both channels of the frames at `out`.
ORV_VECTOR_CLONES void duplicate(std::span<const std::int16_t> mono, std::int16_t* out) {
    for (std::size_t i = 0; i < mono.size(); ++i) {
        out[2 * i] = mono[i];
        out[2 * i + 1] = mono[i];
    }
}

// The machine's next `frames` frames (up to two chunks) as interleaved frames at `out`.
void run(KssPlayer* player, std::int16_t* out, std::int32_t frames) {
    const std::span<std::int16_t> left = std::span(player->buffer).first(static_cast<std::size_t>(frames));
    if (player->pans) {
        const std::span<std::int16_t> right = std::span(player->right).first(static_cast<std::size_t>(frames));
        player->machine->calculate(left, right);
        interleave(left, right, out);
    } else {
        player->machine->calculate(left);
        duplicate(left, out);
    }
}

// Where the machine starts for frame `target` from frame `standing`: the last snapshot at or before the target when
// the way goes back or that snapshot lies ahead, else the song's start for a target behind, else where it stands.
// Returns the frame it then stands at.
std::int64_t startFor(KssPlayer* player, std::int64_t target, std::int64_t standing) {
    if (const Snapshot* from = player->snapshots.startFor(target, standing)) {
        player->machine->loadState(from->state);
        return from->position;
    }
    if (target < standing) {
        player->machine->reset(player->song);
        return 0;
    }
    return standing;
}

// Takes the machine back to frame `target` of the song, from where it stands past it, as a seek back does.
void replayTo(KssPlayer* player, std::int64_t target, std::int64_t standing) {
    std::int64_t at = startFor(player, target, standing);
    while (at < target) {
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(target - at, KSS_CHUNK_FRAMES));
        player->machine->calculate(std::span(player->buffer).first(static_cast<std::size_t>(n)));
        at += n;
    }
}

// Whether the run from the player's position may go on past the end of the song's chunk, `toEnd` frames ahead,
// into the next chunk: only what happens at a chunk's end (a snapshot, the track's end by its fade or by
// near-silence, the machine's stop) needs the machine to stop there, and none but the stop, which the run shows
// afterwards, can come. The machine must save its state, so that a run the stop came in can be taken back.
bool mayRunAcross(const KssPlayer* player, std::int64_t toEnd) {
    return player->stateSize > 0 && !player->machine->stopped() &&
           !player->snapshots.due(player->position + toEnd, player->stateSize) &&
           !player->end.mayEndWithin(player->position, toEnd);
}

}  // namespace

void KssPlayerCloser::operator()(KssPlayer* player) const {
    kss_close(player);
}

KssPlayerPtr kss_open(const std::uint8_t* data, std::uint64_t size, std::int32_t rate, char* error,
                      std::uint64_t errorSize) {
    return kss_open_on(machines::msx::GmeKssMachine::open, data, size, rate, error, errorSize);
}

KssPlayerPtr kss_open_on(const machines::driver::MusicMachineOpener& opener, const std::uint8_t* data,
                         std::uint64_t size, std::int32_t rate, char* error, std::uint64_t errorSize) {
    writeError(error, errorSize, "");
    const std::span<const std::uint8_t> header(
        data, data == nullptr ? 0 : std::min<std::uint64_t>(size, api::Kss::HEADER_LENGTH));
    if (rate < 1 || !api::Kss::hasKssHeader(header)) {
        writeError(error, errorSize, "Not an MSX music file");
        return nullptr;
    }
    if (api::Kss::isForSegaChip(header)) {
        writeError(error, errorSize, "A KSS file for Sega's sound chip, not the MSX's");
        return nullptr;
    }
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        writeError(error, errorSize, "An MSX music file larger than any there is");
        return nullptr;
    }
    return machine_open(opener, data, size, rate, "The MSX music file could not be read", error, errorSize);
}

KssPlayerPtr machine_open(const machines::driver::MusicMachineOpener& opener, const std::uint8_t* data,
                          std::uint64_t size, std::int32_t rate, std::string_view unreadable, char* error,
                          std::uint64_t errorSize) {
    writeError(error, errorSize, "");
    if (rate < 1 || data == nullptr || size > std::numeric_limits<std::uint32_t>::max()) {
        writeError(error, errorSize, unreadable);
        return nullptr;
    }
    try {
        KssPlayerPtr player(std::make_unique<KssPlayer>().release());
        player->rate = rate;
        player->end = TrackEnd(TrackEnd::QUIET_SECONDS * rate);
        player->snapshots.reset(static_cast<std::int64_t>(rate) * SNAPSHOT_SECONDS);
        player->machine = opener(std::span(data, static_cast<std::size_t>(size)), rate);
        if (player->machine == nullptr) {
            writeError(error, errorSize, unreadable);
            return nullptr;
        }
        player->pans = player->machine->pans();
        return player;
    } catch (const std::bad_alloc&) {
        writeError(error, errorSize, "Out of memory");
        return nullptr;
    }
}

void kss_close(KssPlayer* player) {
    std::unique_ptr<KssPlayer> owned(player);
}

std::int32_t kss_start(KssPlayer* player, std::int32_t song) {
    if (static_cast<std::uint32_t>(song) >= static_cast<std::uint32_t>(api::Kss::SONGS_PER_FILE)) {
        return 0;
    }
    if (song != player->song) {
        player->snapshots.reset(static_cast<std::int64_t>(player->rate) * SNAPSHOT_SECONDS);
        player->song = song;
    }
    player->end.clearFade();
    player->end.restart();
    player->machine->reset(player->song);
    player->position = 0;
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
    while (remaining > 0) {
        if (player->song < 0 || player->end.ended()) {
            std::fill_n(out, 2 * static_cast<std::size_t>(remaining), std::int16_t{0});
            return;
        }
        keep(player);
        // Chunks end where the song's chunks do, counted from its start, whatever the calls ask for. A call that
        // goes on past a chunk's end takes the next chunk in the same run of the machine when nothing is due at
        // that end; should the machine stop in the run, it is taken back and made again up to the chunk's end.
        const std::int64_t toEnd = KSS_CHUNK_FRAMES - player->position % KSS_CHUNK_FRAMES;
        auto n = static_cast<std::int32_t>(std::min<std::int64_t>(remaining, toEnd));
        if (remaining > toEnd && mayRunAcross(player, toEnd)) {
            const auto across = static_cast<std::int32_t>(std::min<std::int64_t>(remaining, toEnd + KSS_CHUNK_FRAMES));
            run(player, out, across);
            if (!player->machine->stopped()) {
                n = across;
            } else {
                replayTo(player, player->position, player->position + across);
                run(player, out, n);
            }
        } else {
            run(player, out, n);
        }
        player->end.apply(std::span(out, 2 * static_cast<std::size_t>(n)), 2, player->position);
        player->position += n;
        // The machine's stop ends the track at the end of the song's chunk it came in, so that the end falls on the
        // same frame however the calls split the stream (the chips' release plays out to there).
        if (player->position % KSS_CHUNK_FRAMES == 0 && player->machine->stopped()) {
            player->end.end();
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
    const std::int64_t target = TrackEnd::framesOf(ms, player->rate);
    player->position = startFor(player, target, player->position);
    player->end.restart();
    while (player->position < target) {
        if (player->machine->stopped()) {
            // The song is over before the target: the position goes there and nothing more sounds.
            player->position = target;
            player->end.end();
            return;
        }
        if (stop && stop()) {
            return;
        }
        keep(player);
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(target - player->position, KSS_CHUNK_FRAMES));
        player->machine->calculate(std::span(player->buffer).first(static_cast<std::size_t>(n)));
        player->position += n;
    }
    if (player->machine->stopped()) {
        player->end.end();
    }
}

void kss_set_fade(KssPlayer* player, std::int64_t startMs, std::int64_t lengthMs) {
    player->end.setFade(TrackEnd::framesOf(startMs, player->rate), TrackEnd::framesOf(lengthMs, player->rate),
                        player->position);
}

std::string kss_failure(const KssPlayer* player) {
    return player->song < 0 ? std::string() : player->machine->failure();
}

std::int32_t kss_ended(const KssPlayer* player) {
    return player->end.ended() ? 1 : 0;
}

std::int32_t kss_song(const KssPlayer* player) {
    return player->song;
}

std::int64_t kss_position_frames(const KssPlayer* player) {
    return player->position;
}

bool kss_has_fade(const KssPlayer* player) {
    return player->end.hasFade();
}

std::int32_t kss_state_size(const KssPlayer* player) {
    return player->stateSize;
}

std::int64_t kss_snapshot_interval(const KssPlayer* player) {
    return player->snapshots.interval();
}

std::vector<std::int64_t> kss_snapshot_positions(const KssPlayer* player) {
    std::vector<std::int64_t> positions;
    for (const Snapshot& snapshot : player->snapshots.snapshots()) {
        positions.push_back(snapshot.position);
    }
    return positions;
}

std::vector<std::size_t> kss_snapshot_state_sizes(const KssPlayer* player) {
    std::vector<std::size_t> sizes;
    for (const Snapshot& snapshot : player->snapshots.snapshots()) {
        sizes.push_back(snapshot.state.size());
    }
    return sizes;
}

}  // namespace orv::playback::native
