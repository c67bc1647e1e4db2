// Design note. A player is made started (core reset, position 0, no fade) and then renders; it becomes ended
// when its fade has played out or after eight seconds of near-silence, and then renders zeros without moving.
// gsf_restart and gsf_seek clear ended; gsf_set_fade clears it when the new fade ends after the position.
// Saved states are taken whenever the blip buffers are drained and a snapshot interval has passed since the last
// one (the first after one interval), and kept packed; when one more would take the states of the song beyond
// 16 MiB they are thinned to every second one and the interval doubles. They live as long as the player:
// restarts and seeks keep them. Each holds the core's state and the sound side mGBA's leaves out (MgbaSoundSide),
// and a restart loads the whole state kept at opening, so a restart or a seek lands exactly where a straight run
// from a fresh start does, whatever was played before; with an mGBA whose sound side is not known, states hold
// the core alone, the buffers start empty after a load, and a restart is a reset.
// The memory image is declared before the core, so the core (which reads the cartridge from it) goes first.
#include "playback/native/GsfPlayer.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "playback/native/GsfPlayerProbes.hpp"
#include "playback/native/GsfProgram.hpp"
#include "playback/native/MgbaLibrary.hpp"
#include "playback/native/MgbaSoundSide.hpp"
#include "playback/native/SnapshotLadder.hpp"
#include "playback/native/TrackEnd.hpp"
#include "playback/native/ZeroRuns.hpp"

struct GBA;
namespace orv::playback::native {

namespace {

constexpr std::int32_t UNITY_GAIN = 256;
// The first interval between saved states: a seek from anywhere already played replays at most this much (an
// emulated second takes about 10 ms).
constexpr std::int64_t SNAPSHOT_SECONDS = 1;
// What the saved states of one song may take together, packed. A GBA state of ~400 KB is mostly zeros: a simple
// tone's packs to about 260 bytes; a song of 10 minutes keeps states a second apart while each packs to 27 KiB
// or less.
constexpr std::size_t SNAPSHOT_BYTES = 16 * 1024 * 1024;
constexpr int MAX_SOUNDLESS_VIDEO_FRAMES = 60;  // about one emulated second without any sample: give up
constexpr int DROP_BATCH = 256;                 // samples read and dropped at a time while seeking
constexpr std::size_t AUDIO_BUFFER_SAMPLES = 4096;
// The cartridge header mGBA reads at every reset (up to 0x1FF, whatever the image's size).
constexpr std::size_t CARTRIDGE_HEADER = 0x200;

void quiet(mLogger*, int, mLogLevel, const char*, va_list) {}

// mGBA's default logger is process-wide; it is set once, before the first core, so that players opened on
// several threads at once never write it together.
void silenceMgbaOnce() {
    static std::once_flag once;
    static mLogger silent{quiet, nullptr};
    std::call_once(once, [] { mgba().setDefaultLogger(&silent); });
}

struct CoreDeleter {
    void operator()(mCore* core) const {
        mgba().deinitConfig(&core->config);
        core->deinit(core);
    }
};

void writeError(char* error, std::uint64_t errorSize, const std::string& sentence) {
    if (error != nullptr && errorSize > 0) {
        std::snprintf(error, static_cast<std::size_t>(std::min<std::uint64_t>(errorSize, SIZE_MAX)), "%s",
                      sentence.c_str());
    }
}

}  // namespace

struct GsfPlayer {
    std::vector<std::uint8_t> image;  // must outlive the core
    std::unique_ptr<mCore, CoreDeleter> core;
    blip_t* left = nullptr;
    blip_t* right = nullptr;
    bool multiboot = false;
    std::int32_t rate = 0;
    std::int64_t position = 0;
    TrackEnd end;
    std::int32_t gain = UNITY_GAIN;
    SnapshotLadder snapshots;
    std::int64_t coreStateSize = 0;
    std::int64_t stateSize = 0;  // the core's and, when kept, the sound side's
    std::optional<MgbaSoundSide> sound;
    std::vector<std::uint8_t> opening;  // the whole state at the song's start, its zero runs left out; or none
    std::int64_t seekOrigin = 0;
};

namespace {

void clearBuffers(GsfPlayer& p) {
    mgba().blipClear(p.left);
    mgba().blipClear(p.right);
}

// Saves the core's state and, when kept, the sound side after it.
bool save(GsfPlayer& p, std::vector<std::uint8_t>& state) {
    if (!p.core->saveState(p.core.get(), state.data())) {
        return false;
    }
    if (p.sound) {
        p.sound->save(std::span(state).subspan(static_cast<std::size_t>(p.coreStateSize)));
    }
    return true;
}

// Loads what save() wrote; without the sound side the buffers start empty.
bool load(GsfPlayer& p, const std::vector<std::uint8_t>& state) {
    if (!p.core->loadState(p.core.get(), state.data())) {
        return false;
    }
    if (p.sound) {
        p.sound->load(std::span(state).subspan(static_cast<std::size_t>(p.coreStateSize)));
    } else {
        clearBuffers(p);
    }
    return true;
}

// Back to the song's start: the state kept at opening when there is one (a reset does not give back every trace
// of what was played), else a reset.
void rewind(GsfPlayer& p) {
    const std::optional<std::vector<std::uint8_t>> state =
        p.opening.empty() ? std::nullopt : withZeroRuns(p.opening, static_cast<std::size_t>(p.stateSize));
    if (!state || !load(p, *state)) {
        p.core->reset(p.core.get());
        clearBuffers(p);
    }
    p.position = 0;
}

void start(GsfPlayer& p) {
    rewind(p);
    p.end.restart();
}

void takeSnapshotIfDue(GsfPlayer& p) {
    p.snapshots.keep(p.position, p.stateSize, [&p](std::vector<std::uint8_t>& state) { return save(p, state); });
}

// Loads a snapshot's state into the core.
bool restore(GsfPlayer& p, const Snapshot& snapshot) {
    const std::optional<std::vector<std::uint8_t>> state = p.snapshots.stateOf(snapshot, p.stateSize);
    return state && load(p, *state);
}

// Keeps the sound side and the state at the song's start, so that restarts and seeks land exactly where a
// straight run does; a library whose sound side is not known here keeps neither.
void keepOpening(GsfPlayer& p) {
    p.sound = MgbaSoundSide::of(p.core.get(), p.rate);
    if (!p.sound) {
        return;
    }
    p.stateSize = p.coreStateSize + static_cast<std::int64_t>(p.sound->bytes());
    std::vector<std::uint8_t> state(static_cast<std::size_t>(p.stateSize));
    if (save(p, state)) {
        p.opening = withoutZeroRuns(state);
    } else {
        p.sound.reset();
        p.stateSize = p.coreStateSize;
    }
}

// Whole samples ready in the left buffer, emulating frames until there are some. 0 when the program made no
// sound in about an emulated second (a program that never starts its sound output).
std::int32_t available(GsfPlayer& p) {
    for (int frame = 0; mgba().blipSamplesAvail(p.left) <= 0; ++frame) {
        if (frame == MAX_SOUNDLESS_VIDEO_FRAMES) {
            return 0;
        }
        takeSnapshotIfDue(p);
        p.core->runFrame(p.core.get());
    }
    return mgba().blipSamplesAvail(p.left);
}

std::int16_t scaled(std::int32_t sample, std::int32_t gain) {
    return static_cast<std::int16_t>(std::clamp(sample * gain / UNITY_GAIN, -32768, 32767));
}

}  // namespace

void GsfPlayerCloser::operator()(GsfPlayer* player) const {
    gsf_close(player);
}

GsfPlayerPtr gsf_open(const std::uint8_t* data, std::uint64_t size, std::int32_t rate, char* error,
                      std::uint64_t errorSize) {
    if (error != nullptr && errorSize > 0) {
        error[0] = '\0';
    }
    const auto fail = [&](const std::string& sentence) {
        writeError(error, errorSize, sentence);
        return GsfPlayerPtr{};
    };
    if (data == nullptr || rate < 1) {
        return fail("Nothing to play");
    }
    if (size > std::numeric_limits<std::size_t>::max()) {
        return fail("A song's files are cut short");
    }
    try {
        std::string sentence;
        const std::optional<std::vector<gsf::Entry>> entries =
            gsf::readEntries({data, static_cast<std::size_t>(size)}, sentence);
        if (!entries) {
            return fail(sentence);
        }
        GsfPlayerPtr player(std::make_unique<GsfPlayer>().release());
        player->rate = rate;
        gsf::Image image;
        if (!gsf::assemble(*entries, image, sentence)) {
            return fail(sentence);
        }
        if (!image.loaded || image.bytes.empty()) {
            return fail("A GSF song with no program in it");
        }
        player->image = std::move(image.bytes);
        player->multiboot = image.multiboot;
        if (!player->multiboot && player->image.size() < CARTRIDGE_HEADER) {
            // mGBA reads the cartridge header at every reset, whatever the image's size: a smaller program is
            // padded with zeros to it.
            player->image.resize(CARTRIDGE_HEADER, 0);
        }
        const std::span<const std::uint8_t> area = gsf::tagArea((*entries)[0].data);
        const std::optional<std::string_view> volume =
            gsf::tagValue({reinterpret_cast<const char*>(area.data()), area.size()}, "volume");
        player->gain = volume ? gsf::volumeGain(*volume) : UNITY_GAIN;

        std::string missing;
        if (loadMgba(&missing) == nullptr) {
            return fail("mGBA could not be loaded (" + missing + ")");
        }
        silenceMgbaOnce();
        mCore* core = mgba().coreCreate();
        if (core == nullptr) {
            return fail("mGBA did not start");
        }
        if (!core->init(core)) {
            std::free(core);  // made by malloc; a core that did not initialise has nothing else to free
            return fail("mGBA did not start");
        }
        mgba().initConfig(core, nullptr);
        player->core.reset(core);
        core->setAudioBufferSize(core, AUDIO_BUFFER_SAMPLES);
        player->left = core->getAudioChannel(core, 0);
        player->right = core->getAudioChannel(core, 1);
        const double clock = core->frequency(core);
        mgba().blipSetRates(player->left, clock, rate);
        mgba().blipSetRates(player->right, clock, rate);

        VFile* file = mgba().fileFromMemory(player->image.data(), player->image.size());
        if (file == nullptr) {
            return fail("mGBA did not take the song's program");
        }
        const bool taken =
            player->multiboot ? mgba().loadMultiboot(static_cast<GBA*>(core->board), file) : core->loadROM(core, file);
        if (!taken) {
            file->close(file);
            return fail("mGBA did not take the song's program");
        }
        player->coreStateSize = static_cast<std::int64_t>(core->stateSize(core));
        player->stateSize = player->coreStateSize;
        player->end = TrackEnd(TrackEnd::QUIET_SECONDS * rate);
        player->snapshots.reset(
            static_cast<std::int64_t>(rate) * SNAPSHOT_SECONDS,
            {.slots = std::numeric_limits<std::size_t>::max(), .bytes = SNAPSHOT_BYTES, .packed = true});
        player->core->reset(core);
        clearBuffers(*player);
        keepOpening(*player);
        start(*player);
        return player;
    } catch (const std::bad_alloc&) {
        return fail("Out of memory");
    }
}

void gsf_close(GsfPlayer* player) {
    // Wrapped again so that the one owner frees it; the member order frees the core before the image.
    std::unique_ptr<GsfPlayer> owned(player);
}

void gsf_restart(GsfPlayer* player) {
    player->end.clearFade();
    start(*player);
}

void gsf_render(GsfPlayer* player, std::int16_t* output, std::int32_t frames) {
    GsfPlayer& p = *player;
    std::int32_t done = 0;
    while (done < frames) {
        std::int16_t* out = output + 2 * static_cast<std::ptrdiff_t>(done);
        if (p.end.ended()) {
            std::fill(out, output + 2 * static_cast<std::ptrdiff_t>(frames), std::int16_t{0});
            return;
        }
        const std::int32_t ready = available(p);
        std::int32_t n = std::min(ready, frames - done);
        if (ready == 0) {
            // A soundless program: the rest of this call is silence, counted like any quiet frames.
            n = frames - done;
            std::fill(out, out + 2 * static_cast<std::ptrdiff_t>(n), std::int16_t{0});
        } else {
            mgba().blipReadSamples(p.left, out, n, 1);
            mgba().blipReadSamples(p.right, out + 1, n, 1);
        }
        if (p.gain != UNITY_GAIN) {
            for (std::int32_t i = 0; i < 2 * n; ++i) {
                out[i] = scaled(out[i], p.gain);
            }
        }
        p.end.apply({out, 2 * static_cast<std::size_t>(n)}, 2, p.position);
        p.position += n;
        done += n;
    }
}

std::int64_t gsf_position_ms(const GsfPlayer* player) {
    return player->position * 1000 / player->rate;
}

void gsf_seek(GsfPlayer* player, std::int64_t ms, const GsfSeekStop& stop) {
    GsfPlayer& p = *player;
    const std::int64_t target = TrackEnd::framesOf(ms, p.rate);
    const Snapshot* from = p.snapshots.startFor(target, p.position);
    if (from != nullptr && restore(p, *from)) {
        p.position = from->position;
    } else if (from != nullptr || target < p.position) {
        rewind(p);
    }
    p.seekOrigin = p.position;
    p.end.restart();
    // The skipped sound is read out and dropped, never cleared away: clearing the buffers loses their pending
    // band-limited steps and fractional offset, and the sound would then run ahead of a straight run.
    std::int16_t dropped[DROP_BATCH];
    while (p.position < target) {
        if (stop && stop()) {
            return;
        }
        const std::int32_t ready = available(p);
        if (ready == 0) {
            p.position = target;  // a soundless program: the rest is silence
            break;
        }
        const auto take = static_cast<std::int32_t>(std::min<std::int64_t>(ready, target - p.position));
        for (std::int32_t left = take; left > 0;) {
            const std::int32_t batch = std::min(left, DROP_BATCH);
            mgba().blipReadSamples(p.left, dropped, batch, 0);
            mgba().blipReadSamples(p.right, dropped, batch, 0);
            left -= batch;
        }
        p.position += take;
    }
}

void gsf_set_fade(GsfPlayer* player, std::int64_t startMs, std::int64_t lengthMs) {
    player->end.setFade(TrackEnd::framesOf(startMs, player->rate), TrackEnd::framesOf(lengthMs, player->rate),
                        player->position);
}

std::int32_t gsf_ended(const GsfPlayer* player) {
    return player->end.ended() ? 1 : 0;
}

std::int32_t gsf_lands_as_straight_run(const GsfPlayer* player) {
    return player->opening.empty() ? 0 : 1;
}

std::vector<std::int64_t> gsf_snapshot_positions(const GsfPlayer* player) {
    std::vector<std::int64_t> positions;
    for (const Snapshot& snapshot : player->snapshots.snapshots()) {
        positions.push_back(snapshot.position);
    }
    return positions;
}

std::size_t gsf_snapshot_bytes(const GsfPlayer* player) {
    return player->snapshots.bytes();
}

std::int64_t gsf_snapshot_interval(const GsfPlayer* player) {
    return player->snapshots.interval();
}

std::int64_t gsf_seek_origin(const GsfPlayer* player) {
    return player->seekOrigin;
}

std::int32_t gsf_gain(const GsfPlayer* player) {
    return player->gain;
}

std::optional<std::string_view> gsf_tag_value(std::string_view area, std::string_view key) {
    return gsf::tagValue(area, key);
}

std::int32_t gsf_volume_gain(std::string_view value) {
    return gsf::volumeGain(value);
}

}  // namespace orv::playback::native
