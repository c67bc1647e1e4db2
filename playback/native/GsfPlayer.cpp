// Design note. A player is made started (core reset, position 0, no fade) and then renders; it becomes ended
// when its fade has played out or after eight seconds of near-silence, and then renders zeros without moving.
// gsf_restart and gsf_seek clear ended; gsf_set_fade clears it when the new fade ends after the position.
// Saved states are taken whenever the blip buffers are drained and a snapshot interval has passed since the last
// one (the first after one interval); when a 17th would be due the 16 are thinned to every second one and the
// interval doubles. They live as long as the player: restarts and seeks keep them.
// The memory image is declared before the core, so the core (which reads the cartridge from it) goes first.
#include "playback/native/GsfPlayer.hpp"

// clang-format off
#include <mgba/flags.h>
#include <mgba/core/blip_buf.h>
#include <mgba/core/config.h>
#include <mgba/core/core.h>
#include <mgba/core/log.h>
#include <mgba/gba/core.h>
#include <mgba-util/vfs.h>
// clang-format on

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "playback/native/GsfPlayerProbes.hpp"
#include "playback/native/GsfProgram.hpp"

struct GBA;
extern "C" bool GBALoadMB(struct GBA* gba, struct VFile* vf);

namespace orv::playback::native {

namespace {

constexpr std::size_t MAX_SNAPSHOTS = 16;
constexpr std::int32_t UNITY_GAIN = 256;
constexpr std::int32_t QUIET_LEVEL = 7;         // a sample within -7..7 counts as near-silence
constexpr std::int64_t QUIET_SECONDS = 8;       // that long a run of it ends the track
constexpr std::int64_t SNAPSHOT_SECONDS = 10;   // the first interval between saved states
constexpr int MAX_SOUNDLESS_VIDEO_FRAMES = 60;  // about one emulated second without any sample: give up
constexpr int DROP_BATCH = 256;                 // samples read and dropped at a time while seeking
constexpr std::size_t AUDIO_BUFFER_SAMPLES = 4096;
constexpr std::size_t CARTRIDGE_HEADER = 0xC0;

void quiet(mLogger*, int, mLogLevel, const char*, va_list) {}

// mGBA's default logger is process-wide; it is set once, before the first core, so that players opened on
// several threads at once never write it together.
void silenceMgbaOnce() {
    static std::once_flag once;
    static mLogger silent{quiet, nullptr};
    std::call_once(once, [] { mLogSetDefaultLogger(&silent); });
}

struct CoreDeleter {
    void operator()(mCore* core) const {
        mCoreConfigDeinit(&core->config);
        core->deinit(core);
    }
};

struct Snapshot {
    std::int64_t position = 0;
    std::vector<std::uint8_t> state;
};

// ms to frames at `rate`, saturated well below the 64-bit limit so that start + length cannot overflow.
std::int64_t framesOf(std::int64_t ms, std::int32_t rate) {
    constexpr std::int64_t LIMIT = std::numeric_limits<std::int64_t>::max() / 4;
    const __int128 frames = static_cast<__int128>(std::max<std::int64_t>(ms, 0)) * rate / 1000;
    return frames > LIMIT ? LIMIT : static_cast<std::int64_t>(frames);
}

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
    std::int64_t fadeStart = -1;
    std::int64_t fadeLength = 0;
    std::int64_t silentRun = 0;
    bool ended = false;
    std::int32_t gain = UNITY_GAIN;
    std::vector<Snapshot> snapshots;
    std::int64_t snapshotInterval = 0;
    std::int64_t stateSize = 0;
    std::int64_t seekOrigin = 0;
};

namespace {

void clearBuffers(GsfPlayer& p) {
    blip_clear(p.left);
    blip_clear(p.right);
}

void start(GsfPlayer& p) {
    p.core->reset(p.core.get());
    clearBuffers(p);
    p.position = 0;
    p.silentRun = 0;
    p.ended = false;
}

void thinSnapshots(GsfPlayer& p) {
    std::vector<Snapshot> kept;
    kept.reserve(MAX_SNAPSHOTS);
    for (std::size_t i = 1; i < p.snapshots.size(); i += 2) {
        kept.push_back(std::move(p.snapshots[i]));
    }
    p.snapshots = std::move(kept);
    p.snapshotInterval *= 2;
}

void takeSnapshotIfDue(GsfPlayer& p) {
    if (p.stateSize <= 0) {
        return;
    }
    const auto due = [&p] {
        const std::int64_t last = p.snapshots.empty() ? 0 : p.snapshots.back().position;
        return p.position >= last + p.snapshotInterval;
    };
    if (!due()) {
        return;
    }
    if (p.snapshots.size() == MAX_SNAPSHOTS) {
        thinSnapshots(p);
        if (!due()) {
            return;
        }
    }
    try {
        Snapshot snapshot{p.position, std::vector<std::uint8_t>(static_cast<std::size_t>(p.stateSize))};
        if (p.core->saveState(p.core.get(), snapshot.state.data())) {
            p.snapshots.push_back(std::move(snapshot));
        }
    } catch (const std::bad_alloc&) {
        // No room for this state: seeking replays further instead.
    }
}

// Whole samples ready in the left buffer, emulating frames until there are some. 0 when the program made no
// sound in about an emulated second (a program that never starts its sound output).
std::int32_t available(GsfPlayer& p) {
    for (int frame = 0; blip_samples_avail(p.left) <= 0; ++frame) {
        if (frame == MAX_SOUNDLESS_VIDEO_FRAMES) {
            return 0;
        }
        takeSnapshotIfDue(p);
        p.core->runFrame(p.core.get());
    }
    return blip_samples_avail(p.left);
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
            // mGBA reads the cartridge header at every reset, whatever the image's size.
            player->image.resize(CARTRIDGE_HEADER, 0);
        }
        const std::span<const std::uint8_t> area = gsf::tagArea((*entries)[0].data);
        const std::optional<std::string_view> volume =
            gsf::tagValue({reinterpret_cast<const char*>(area.data()), area.size()}, "volume");
        player->gain = volume ? gsf::volumeGain(*volume) : UNITY_GAIN;

        silenceMgbaOnce();
        mCore* core = GBACoreCreate();
        if (core == nullptr) {
            return fail("mGBA did not start");
        }
        if (!core->init(core)) {
            std::free(core);  // made by malloc; a core that did not initialise has nothing else to free
            return fail("mGBA did not start");
        }
        mCoreInitConfig(core, nullptr);
        player->core.reset(core);
        core->setAudioBufferSize(core, AUDIO_BUFFER_SAMPLES);
        player->left = core->getAudioChannel(core, 0);
        player->right = core->getAudioChannel(core, 1);
        const double clock = core->frequency(core);
        blip_set_rates(player->left, clock, rate);
        blip_set_rates(player->right, clock, rate);

        VFile* file = VFileFromMemory(player->image.data(), player->image.size());
        if (file == nullptr) {
            return fail("mGBA did not take the song's program");
        }
        const bool taken =
            player->multiboot ? GBALoadMB(static_cast<GBA*>(core->board), file) : core->loadROM(core, file);
        if (!taken) {
            file->close(file);
            return fail("mGBA did not take the song's program");
        }
        player->stateSize = static_cast<std::int64_t>(core->stateSize(core));
        player->snapshotInterval = static_cast<std::int64_t>(rate) * SNAPSHOT_SECONDS;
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
    player->fadeStart = -1;
    player->fadeLength = 0;
    start(*player);
}

void gsf_render(GsfPlayer* player, std::int16_t* output, std::int32_t frames) {
    GsfPlayer& p = *player;
    std::int32_t done = 0;
    const std::int64_t quietLimit = QUIET_SECONDS * p.rate;
    while (done < frames) {
        std::int16_t* out = output + 2 * static_cast<std::ptrdiff_t>(done);
        if (p.ended) {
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
            blip_read_samples(p.left, out, n, 1);
            blip_read_samples(p.right, out + 1, n, 1);
        }
        if (p.gain != UNITY_GAIN) {
            for (std::int32_t i = 0; i < 2 * n; ++i) {
                out[i] = scaled(out[i], p.gain);
            }
        }
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int64_t frame = p.position + i;
            std::int16_t& l = out[2 * i];
            std::int16_t& r = out[2 * i + 1];
            if (p.fadeStart >= 0 && frame >= p.fadeStart) {
                if (frame - p.fadeStart >= p.fadeLength) {
                    std::fill(&l, out + 2 * static_cast<std::ptrdiff_t>(n), std::int16_t{0});
                    p.ended = true;
                    break;
                }
                const std::int64_t level = p.fadeStart + p.fadeLength - frame;
                l = static_cast<std::int16_t>(l * level / p.fadeLength);
                r = static_cast<std::int16_t>(r * level / p.fadeLength);
            }
            if (std::max(std::abs(l), std::abs(r)) <= QUIET_LEVEL) {
                ++p.silentRun;
            } else {
                p.silentRun = 0;
            }
        }
        p.position += n;
        done += n;
        if (p.silentRun >= quietLimit) {
            p.ended = true;
        }
    }
}

std::int64_t gsf_position_ms(const GsfPlayer* player) {
    return player->position * 1000 / player->rate;
}

void gsf_seek(GsfPlayer* player, std::int64_t ms, const GsfSeekStop& stop) {
    GsfPlayer& p = *player;
    const std::int64_t target = framesOf(ms, p.rate);
    bool restored = false;
    if (!p.snapshots.empty() && p.snapshots.front().position <= target) {
        const auto after = std::upper_bound(p.snapshots.begin(), p.snapshots.end(), target,
                                            [](std::int64_t t, const Snapshot& s) { return t < s.position; });
        const Snapshot& nearest = *(after - 1);
        if (target < p.position || nearest.position > p.position) {
            if (p.core->loadState(p.core.get(), nearest.state.data())) {
                clearBuffers(p);
                p.position = nearest.position;
                restored = true;
            } else {
                p.core->reset(p.core.get());
                clearBuffers(p);
                p.position = 0;
                restored = true;
            }
        }
    }
    if (!restored && target < p.position) {
        p.core->reset(p.core.get());
        clearBuffers(p);
        p.position = 0;
    }
    p.seekOrigin = p.position;
    p.ended = false;
    p.silentRun = 0;
    std::int16_t dropped[DROP_BATCH];
    while (p.position < target) {
        if (stop && stop()) {
            return;
        }
        const std::int32_t ready = available(p);
        if (ready == 0 || target - p.position >= ready) {
            clearBuffers(p);
            p.position = ready == 0 ? target : p.position + ready;
            continue;
        }
        for (auto left = static_cast<std::int32_t>(target - p.position); left > 0;) {
            const std::int32_t batch = std::min(left, DROP_BATCH);
            blip_read_samples(p.left, dropped, batch, 0);
            blip_read_samples(p.right, dropped, batch, 0);
            left -= batch;
        }
        p.position = target;
    }
}

void gsf_set_fade(GsfPlayer* player, std::int64_t startMs, std::int64_t lengthMs) {
    player->fadeStart = framesOf(startMs, player->rate);
    player->fadeLength = framesOf(lengthMs, player->rate);
    if (player->position < player->fadeStart + player->fadeLength) {
        player->ended = false;
    }
}

std::int32_t gsf_ended(const GsfPlayer* player) {
    return player->ended ? 1 : 0;
}

std::vector<std::int64_t> gsf_snapshot_positions(const GsfPlayer* player) {
    std::vector<std::int64_t> positions;
    for (const Snapshot& snapshot : player->snapshots) {
        positions.push_back(snapshot.position);
    }
    return positions;
}

std::int64_t gsf_snapshot_interval(const GsfPlayer* player) {
    return player->snapshotInterval;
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
