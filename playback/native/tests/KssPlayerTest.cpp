/*
 * Tests the KSS player through its kss_ functions, mostly on a fake machine whose samples follow
 * from their number since the last reset. The output therefore tells which frame of the song is
 * heard, while a log outside the machine tells which calls the player made. Fixture ties the two
 * together: it opens a player on an opener that hands out the fake, and a song must then be
 * started before rendering gives sound. The state size given to the fake decides how seeks work:
 * with 0 the player restarts and emulates, with 8 it can also restore snapshots. Rates of 1000 and
 * 100 Hz keep the frame arithmetic short, and the last test plays a generated file on the real
 * machine.
 */
#include "playback/native/KssPlayer.hpp"
#include "playback/native/KssPlayerProbes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "shared/music/KssMaker.hpp"
#include "shared/music/PcmAnalysis.hpp"

namespace orv::playback::native {
namespace {

using machines::driver::MusicMachine;
using machines::driver::MusicMachineOpener;

// What the fake machine did, kept outside it so a test can read it after the player took the machine.
struct MachineLog {
    std::vector<std::int32_t> resets;
    std::vector<std::size_t> calculated;  // sizes of the calculate calls
    std::vector<std::int64_t> saved;      // the sample counter at each save
    std::vector<std::int64_t> loaded;     // the sample counter restored by each load
};

// A machine whose sample number n since its reset is sample(n); its whole state is that counter.
class FakeMachine final : public MusicMachine {
  public:
    // The state size must be 0, for a machine that saves nothing, or at least 8, because saveState
    // copies the whole 64-bit counter into the buffer.
    FakeMachine(MachineLog& log, std::function<std::int16_t(std::int64_t)> sample, std::int32_t stateSize)
        : log_(log), sample_(std::move(sample)), stateSize_(stateSize) {}

    void reset(std::int32_t song) override {
        log_.resets.push_back(song);
        counter_ = 0;
    }
    using MusicMachine::calculate;
    // Only the left length advances the counter, so one stereo frame counts as one sample number.
    // The right side gets a copy of the left, cut to the shorter of the two.
    void calculate(std::span<std::int16_t> left, std::span<std::int16_t> right) override {
        log_.calculated.push_back(left.size());
        for (std::int16_t& s : left) {
            s = sample_(counter_++);
        }
        std::copy_n(left.begin(), std::min(left.size(), right.size()), right.begin());
    }
    // Worked out from the counter instead of being latched, so a reset or a loaded state from
    // before stopAt makes the machine run again without further help.
    bool stopped() const override { return stopAt >= 0 && counter_ >= stopAt; }
    std::int32_t stateSize() const override { return stateSize_; }
    void saveState(std::span<std::uint8_t> destination) override {
        EXPECT_EQ(destination.size(), static_cast<std::size_t>(stateSize_));
        // Logged on the way out, and in loadState only after the copy, so both lists hold the
        // counter that the state really carries.
        log_.saved.push_back(counter_);
        std::memcpy(destination.data(), &counter_, sizeof counter_);
    }
    void loadState(std::span<const std::uint8_t> source) override {
        EXPECT_EQ(source.size(), static_cast<std::size_t>(stateSize_));
        std::memcpy(&counter_, source.data(), sizeof counter_);
        log_.loaded.push_back(counter_);
    }

    // Neither reset nor loadState changes this, so a test that wants the song to play past the old
    // stop has to set it back to -1 itself.
    std::int64_t stopAt = -1;  // stopped() once this many samples were made

  private:
    MachineLog& log_;
    std::function<std::int16_t(std::int64_t)> sample_;
    std::int32_t stateSize_;
    std::int64_t counter_ = 0;
};

// The values run from 100 to 1099 and then repeat, for example ramp(2600) = 700. None of them is 0
// or within the near-silence range, so a ramp can't be mistaken for silence and doesn't end a
// track by being quiet.
std::int16_t ramp(std::int64_t n) {
    return static_cast<std::int16_t>(100 + n % 1000);
}

const std::vector<std::uint8_t>& kssHeader() {
    // Built once and kept for the whole run, so the pointers taken from data() in the tests stay
    // valid.
    static const std::vector<std::uint8_t> bytes = shared::music::makeKss({});
    return bytes;
}

// The order of the members matters: they are destroyed from the last to the first, so the player
// and its machine go before the log that the machine refers to. A Fixture must also stay where it
// was built, since that reference would not follow a move.
struct Fixture {
    MachineLog log;
    FakeMachine* machine = nullptr;  // owned by the player
    KssPlayerPtr player;

    explicit Fixture(std::int32_t rate, std::function<std::int16_t(std::int64_t)> sample = ramp,
                     std::int32_t stateSize = 0) {
        // The opener writes to the fixture's log and machine through references, but takes its own
        // copies of the sample function and the state size, which it passes on to the fake.
        MusicMachineOpener opener = [&, sample, stateSize](std::span<const std::uint8_t>, std::int32_t) {
            auto made = std::make_unique<FakeMachine>(log, sample, stateSize);
            // The raw pointer has to be taken before the unique_ptr is moved out, as made is null
            // afterwards.
            machine = made.get();
            return std::unique_ptr<MusicMachine>(std::move(made));
        };
        char error[256];
        player = kss_open_on(opener, kssHeader().data(), kssHeader().size(), rate, error, sizeof error);
        // A fatal ASSERT returns from its function and can't be used in a constructor, so a failed
        // open is only recorded here.
        EXPECT_NE(player, nullptr) << error;
    }

    std::vector<std::int16_t> render(std::int32_t frames) {
        // Two samples per frame, left then right. Filling with 999 makes a frame the player left
        // unwritten show up, where a zeroed buffer would pass for silence.
        std::vector<std::int16_t> out(2 * static_cast<std::size_t>(frames), 999);
        kss_render(player.get(), out.data(), frames);
        return out;
    }
};

// An empty vector counts as silent too, so the check means something only for a render of at least
// one frame.
bool allZero(const std::vector<std::int16_t>& samples) {
    return std::all_of(samples.begin(), samples.end(), [](std::int16_t s) { return s == 0; });
}

TEST(KssPlayerTest, RendersInChunksOfAtMost1024FramesAndDoublesEachSample) {
    Fixture f(48000);
    ASSERT_EQ(kss_start(f.player.get(), 0), 1);
    const std::vector<std::int16_t> out = f.render(2500);
    // 1024 + 1024 + 452 = 2500: the last chunk is cut to what the call still needs when the
    // machine saves no state.
    EXPECT_EQ(f.log.calculated, (std::vector<std::size_t>{1024, 1024, 452}));
    for (std::size_t frame = 0; frame < 2500; ++frame) {
        ASSERT_EQ(out[2 * frame], ramp(static_cast<std::int64_t>(frame))) << frame;
        ASSERT_EQ(out[2 * frame + 1], out[2 * frame]) << frame;
    }
    EXPECT_EQ(kss_position_frames(f.player.get()), 2500);
    // The exact value is 52.08 ms; the position is rounded down.
    EXPECT_EQ(kss_position_ms(f.player.get()), 52);  // 2500 * 1000 / 48000
}

TEST(KssPlayerTest, BeforeTheFirstStartRendersSilenceAndSeekDoesNothing) {
    Fixture f(48000);
    kss_seek(f.player.get(), 5000);
    EXPECT_TRUE(allZero(f.render(3000)));
    EXPECT_TRUE(f.log.calculated.empty());
    EXPECT_TRUE(f.log.resets.empty());
    EXPECT_EQ(kss_position_ms(f.player.get()), 0);
    EXPECT_EQ(kss_ended(f.player.get()), 0);
}

TEST(KssPlayerTest, StartAcceptsSongs0To255Only) {
    Fixture f(48000);
    ASSERT_EQ(kss_start(f.player.get(), 7), 1);
    f.render(100);
    // A refused number must leave the running song alone: song 7, its position of 100 frames and
    // the single reset all stay as they were.
    for (std::int32_t refused : {256, -1, std::numeric_limits<std::int32_t>::max()}) {
        EXPECT_EQ(kss_start(f.player.get(), refused), 0) << refused;
    }
    EXPECT_EQ(kss_song(f.player.get()), 7);
    EXPECT_EQ(kss_position_frames(f.player.get()), 100);
    EXPECT_EQ(f.log.resets, (std::vector<std::int32_t>{7}));
    EXPECT_EQ(kss_start(f.player.get(), 255), 1);
    EXPECT_EQ(f.log.resets, (std::vector<std::int32_t>{7, 255}));
    // An accepted start rewinds the position even though another song was already playing.
    EXPECT_EQ(kss_position_frames(f.player.get()), 0);
}

TEST(KssPlayerTest, FadesLinearlyAndEndsWhenTheFadeIsOver) {
    // At 1000 Hz a millisecond is a frame. The machine plays a constant 1000.
    struct Case {
        const char* name;
        std::int64_t startMs;
        std::int64_t lengthMs;
        std::vector<std::pair<std::size_t, std::int16_t>> expected;  // frame, sample
        std::int64_t endedAfterFrames;                               // frames rendered when the end shows
    };
    const std::vector<Case> cases{
        {"start 0, length 0", 0, 0, {{0, 0}, {1, 0}}, 1},
        {"ramp", 10, 10, {{9, 1000}, {10, 1000}, {15, 500}, {19, 100}, {20, 0}, {29, 0}}, 21},
        {"negative as 0", -50, -3, {{0, 0}}, 1},
        {"far away",
         std::numeric_limits<std::int64_t>::max(),
         std::numeric_limits<std::int64_t>::max(),
         {{0, 1000}, {29, 1000}},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(1000, [](std::int64_t) { return std::int16_t{1000}; });
        ASSERT_EQ(kss_start(f.player.get(), 0), 1);
        kss_set_fade(f.player.get(), c.startMs, c.lengthMs);
        std::vector<std::int16_t> out;
        std::int64_t endedAt = -1;
        // One frame per call, so that the end is seen at the exact frame. With larger calls it
        // would be known only to the nearest call.
        for (std::int64_t frame = 1; frame <= 30; ++frame) {
            const std::vector<std::int16_t> one = f.render(1);
            out.insert(out.end(), one.begin(), one.end());
            if (endedAt < 0 && kss_ended(f.player.get()) != 0) {
                endedAt = frame;
            }
        }
        for (const auto& [frame, sample] : c.expected) {
            EXPECT_EQ(out[2 * frame], sample) << frame;
            EXPECT_EQ(out[2 * frame + 1], sample) << frame;
        }
        EXPECT_EQ(endedAt, c.endedAfterFrames);
    }
}

TEST(KssPlayerTest, AFadeEndInsideAChunkSilencesTheRestAndLaterCalls) {
    Fixture f(1000, [](std::int64_t) { return std::int16_t{-2000}; });
    ASSERT_EQ(kss_start(f.player.get(), 0), 1);
    kss_set_fade(f.player.get(), 100, 100);
    const std::vector<std::int16_t> out = f.render(1500);
    EXPECT_EQ(out[2 * 99], -2000);
    // Halfway through the fade from 100 to 200: -2000 * 50 / 100 = -1000, so negative samples are
    // scaled towards zero as well.
    EXPECT_EQ(out[2 * 150], -1000);
    EXPECT_TRUE(std::all_of(out.begin() + 2 * 200, out.end(), [](std::int16_t s) { return s == 0; }));
    EXPECT_EQ(kss_ended(f.player.get()), 1);
    EXPECT_EQ(f.log.calculated, (std::vector<std::size_t>{1024}));  // the end stops emulation
    EXPECT_TRUE(allZero(f.render(10)));

    // A fade that now ends after the position revives the track; one that ended before does not.
    kss_set_fade(f.player.get(), 0, 500);
    EXPECT_EQ(kss_ended(f.player.get()), 1);
    kss_set_fade(f.player.get(), 2000, 100);
    EXPECT_EQ(kss_ended(f.player.get()), 0);
}

TEST(KssPlayerTest, EightSecondsOfNearSilenceEndTheTrack) {
    constexpr std::int32_t RATE = 48000;
    constexpr std::int64_t EIGHT_SECONDS = 8 * RATE;  // 384,000 frames
    struct Case {
        const char* name;
        std::function<std::int16_t(std::int64_t)> sample;
        std::int64_t endsAfter;  // frames rendered once the end shows
    };
    const std::vector<Case> cases{
        {"zeros", [](std::int64_t) { return std::int16_t{0}; }, EIGHT_SECONDS},
        {"within -7..7", [](std::int64_t n) { return static_cast<std::int16_t>(n % 15 - 7); }, EIGHT_SECONDS},
        {"one -8 restarts the run", [](std::int64_t n) { return n == 1000 ? std::int16_t{-8} : std::int16_t{3}; },
         1001 + EIGHT_SECONDS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(RATE, c.sample);
        ASSERT_EQ(kss_start(f.player.get(), 0), 1);
        // Stops one frame short of the end, so that the single frame after it proves the limit
        // exactly.
        f.render(static_cast<std::int32_t>(c.endsAfter - 1));
        EXPECT_EQ(kss_ended(f.player.get()), 0);
        f.render(1);
        EXPECT_EQ(kss_ended(f.player.get()), 1);
        EXPECT_TRUE(allZero(f.render(100)));
    }
}

TEST(KssPlayerTest, TheMachineStoppingEndsTheTrackAfterItsChunkAndAStartClearsIt) {
    Fixture f(48000);
    ASSERT_EQ(kss_start(f.player.get(), 2), 1);
    // Set after the start and before the first render. The counter reaches 1500 inside the second
    // chunk, frames 1024 to 2047, so the silence begins at 2048.
    f.machine->stopAt = 1500;
    const std::vector<std::int16_t> out = f.render(3000);
    EXPECT_EQ(out[2 * 2047], ramp(2047));  // the chunk in which it stopped is played out
    EXPECT_TRUE(std::all_of(out.begin() + 2 * 2048, out.end(), [](std::int16_t s) { return s == 0; }));
    EXPECT_EQ(kss_ended(f.player.get()), 1);
    f.machine->stopAt = -1;
    ASSERT_EQ(kss_start(f.player.get(), 2), 1);
    EXPECT_EQ(kss_ended(f.player.get()), 0);
    EXPECT_EQ(f.render(1)[0], ramp(0));
}

// Where the machine stops, the track ends at the end of the song's chunk it stopped in (frame 2048 for a stop at
// 1,500), whatever sizes the render calls have: the output is the same for every split of the stream, and after a
// seek back it ends at the same frame again.
TEST(KssPlayerTest, TheEndAfterTheMachineStopsDoesNotMoveWithTheRenderCalls) {
    std::vector<std::int16_t> reference;
    // The first size, one call for the whole stream, gives the reference. The others split it on
    // and off the chunk borders, down to single frames.
    for (const std::int32_t call : {3000, 960, 333, 1, 1024}) {
        SCOPED_TRACE(call);
        Fixture f(48000);
        ASSERT_EQ(kss_start(f.player.get(), 0), 1);
        f.machine->stopAt = 1500;
        std::vector<std::int16_t> out;
        for (std::int32_t done = 0; done < 3000; done += call) {
            const std::vector<std::int16_t> part = f.render(std::min(call, 3000 - done));
            out.insert(out.end(), part.begin(), part.end());
        }
        EXPECT_EQ(out[2 * 2047], ramp(2047));
        EXPECT_TRUE(std::all_of(out.begin() + 2 * 2048, out.end(), [](std::int16_t s) { return s == 0; }));
        EXPECT_EQ(kss_ended(f.player.get()), 1);
        if (reference.empty()) {
            reference = out;
        }
        EXPECT_EQ(out, reference);

        kss_seek(f.player.get(), 10);  // back before the stop, at frame 480
        std::vector<std::int16_t> again;
        // The chunk grid must still be counted from the start of the song after the seek. Counted
        // from frame 480 instead, the stop at 1500 would fall into a chunk ending at 480 + 1024 =
        // 1504, and the track would end too early.
        for (std::int32_t done = 480; done < 3000; done += call) {
            const std::vector<std::int16_t> part = f.render(std::min(call, 3000 - done));
            again.insert(again.end(), part.begin(), part.end());
        }
        EXPECT_TRUE(std::equal(again.begin(), again.end(), reference.begin() + 2 * 480));
    }
}

// A machine that saves its state is run on past a chunk's end in one go when the call goes on past it and nothing
// is due there; what is heard, where the track ends and where the snapshots fall are those of a machine run chunk
// by chunk (one that saves nothing): a stop in such a run (taken back and made again), a fade or eight seconds of
// near-silence that end the track just before or after a chunk's end, for calls of several sizes.
TEST(KssPlayerTest, RunsAcrossAChunksEndSoundAsChunkByChunk) {
    constexpr std::int32_t RATE = 1000;  // the snapshots every 10,000 frames, the near-silence 8,000
    struct Case {
        const char* name;
        std::int64_t stopAt;       // -1: the machine does not stop
        std::int64_t fadeStartMs;  // -1: no fade, else over 100 ms
        std::function<std::int16_t(std::int64_t)> sample;
    };
    const auto quietFrom = [](std::int64_t from) {
        // n % 7 stays within 0 to 6, so from the given frame on the samples count as near-silence,
        // while the ramp before it never does.
        return [from](std::int64_t n) { return n < from ? ramp(n) : static_cast<std::int16_t>(n % 7); };
    };
    const std::vector<Case> cases{
        {"plays on", -1, -1, ramp},
        {"stops in the second chunk", 1500, -1, ramp},
        {"stops just after a chunk's end", 2050, -1, ramp},
        {"stops long after a snapshot", 24000, -1, ramp},
        {"a fade ends before a chunk's end", -1, 1900, ramp},
        {"a fade ends after a chunk's end", -1, 2000, ramp},
        {"near-silence ends it before a chunk's end", -1, -1, quietFrom(22000 - 8000)},
        {"near-silence ends it after a chunk's end", -1, -1, quietFrom(22600 - 8000)},
    };
    constexpr std::int32_t FRAMES = 40000;
    for (const Case& c : cases) {
        for (const std::int32_t call : {960, 333, 1500, 2048, 1}) {
            SCOPED_TRACE(std::string(c.name) + ", calls of " + std::to_string(call));
            std::vector<std::vector<std::int16_t>> heard;
            std::vector<std::int64_t> endedAt;
            // The machine without states goes first and gives the reference, heard[0]; the one
            // with 8 bytes of state is compared with it below.
            for (const std::int32_t stateSize : {0, 8}) {
                Fixture f(RATE, c.sample, stateSize);
                ASSERT_EQ(kss_start(f.player.get(), 0), 1);
                f.machine->stopAt = c.stopAt;
                if (c.fadeStartMs >= 0) {
                    kss_set_fade(f.player.get(), c.fadeStartMs, 100);
                }
                std::vector<std::int16_t> out;
                std::int64_t ended = -1;
                for (std::int32_t done = 0; done < FRAMES; done += call) {
                    const std::vector<std::int16_t> part = f.render(std::min(call, FRAMES - done));
                    out.insert(out.end(), part.begin(), part.end());
                    if (ended < 0 && kss_ended(f.player.get()) != 0) {
                        // This is the start of the call in which the end showed, so it is only as
                        // fine as the call size. The comparison of the samples covers the exact
                        // frame.
                        ended = done;
                    }
                }
                heard.push_back(out);
                endedAt.push_back(ended);
                // The expected list covers all 40,000 frames, so it is compared only when the
                // track played through to the end.
                if (stateSize > 0 && ended < 0) {
                    // Kept where a call or a chunk begins, the first of those once the interval has passed.
                    std::vector<std::int64_t> expected;
                    // Calls of 960 give 10,240, 20,480 and 30,720, each the first call or chunk
                    // border at least 10,000 frames after the one before. Calls of one frame give
                    // 10,000, 20,000 and 30,000. Frame 0 is left out, as the first interval counts
                    // from there.
                    for (std::int64_t frame = 1, last = 0; frame < FRAMES; ++frame) {
                        if (frame >= last + 10000 && (frame % call == 0 || frame % KSS_CHUNK_FRAMES == 0)) {
                            expected.push_back(frame);
                            last = frame;
                        }
                    }
                    EXPECT_EQ(kss_snapshot_positions(f.player.get()), expected);
                }
            }
            EXPECT_EQ(heard[1], heard[0]);
            EXPECT_EQ(endedAt[1], endedAt[0]);
        }
    }
}

// A seek that reaches the song's stop (inside its last chunk or before it) ends the track at once: no tail of the
// song plays after it; a seek back before the stop plays again.
TEST(KssPlayerTest, ASeekPastWhereTheMachineStoppedPlaysNothing) {
    // The stop at 1500 lies in the chunk that ends at 2048. Plain playback would still sound at
    // 1600 and 2000, so these two targets show that a seek into that chunk doesn't play its rest;
    // 5000 lies beyond it.
    for (const std::int64_t seekMs : {2000, 1600, 5000}) {
        SCOPED_TRACE(seekMs);
        Fixture f(1000);
        ASSERT_EQ(kss_start(f.player.get(), 0), 1);
        f.machine->stopAt = 1500;
        kss_seek(f.player.get(), seekMs);
        EXPECT_EQ(kss_ended(f.player.get()), 1);
        // The position is the target that was asked for, not the frame where the song ended.
        EXPECT_EQ(kss_position_ms(f.player.get()), seekMs);
        const std::vector<std::int16_t> out = f.render(100);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t s) { return s == 0; }));
        // Without this the fake would stop again at 1500. The seek to 300 is what clears the end.
        f.machine->stopAt = -1;
        kss_seek(f.player.get(), 300);
        EXPECT_EQ(kss_ended(f.player.get()), 0);
        EXPECT_EQ(f.render(1)[0], ramp(300));
    }
}

TEST(KssPlayerTest, SeekingWithoutStatesEmulatesForwardOrRestartsTheSong) {
    Fixture f(1000);
    ASSERT_EQ(kss_start(f.player.get(), 4), 1);
    f.render(100);
    // Cleared so that the list below holds the chunks of the seek alone, without the 100 frames
    // rendered before it.
    f.log.calculated.clear();

    kss_seek(f.player.get(), 2600);  // forward: from frame 100 on
    // From frame 100 to 2600 there are 2500 frames to emulate, in the same chunks of at most 1024
    // as a render.
    EXPECT_EQ(f.log.calculated, (std::vector<std::size_t>{1024, 1024, 452}));
    EXPECT_EQ(kss_position_ms(f.player.get()), 2600);
    EXPECT_EQ(f.render(1)[0], ramp(2600));

    f.log.calculated.clear();
    kss_seek(f.player.get(), 500);  // back: the song restarts
    // The restart uses the number of the running song, so both entries are 4.
    EXPECT_EQ(f.log.resets, (std::vector<std::int32_t>{4, 4}));
    EXPECT_EQ(f.log.calculated, (std::vector<std::size_t>{500}));
    EXPECT_EQ(f.render(1)[0], ramp(500));

    kss_seek(f.player.get(), -20);
    EXPECT_EQ(kss_position_ms(f.player.get()), 0);
    EXPECT_EQ(f.render(1)[0], ramp(0));
}

TEST(KssPlayerTest, ASeekStopsBetweenChunksWhenANewerCommandWaits) {
    Fixture f(1000);
    ASSERT_EQ(kss_start(f.player.get(), 0), 1);
    f.log.calculated.clear();
    int asked = 0;
    // The question is put before each chunk: the first two answers are no and the third is yes, so
    // 2 * 1024 = 2048 frames are done. The player then stays at the frame it reached and reports
    // that, not the target.
    kss_seek(f.player.get(), 600000, [&asked] { return ++asked > 2; });  // two chunks, then a command is waiting
    EXPECT_EQ(f.log.calculated, (std::vector<std::size_t>{1024, 1024}));
    EXPECT_EQ(kss_position_ms(f.player.get()), 2048);
}

TEST(KssPlayerTest, SeekingClearsTheEndButKeepsTheFade) {
    Fixture f(1000, [](std::int64_t) { return std::int16_t{1000}; });
    ASSERT_EQ(kss_start(f.player.get(), 0), 1);
    kss_set_fade(f.player.get(), 100, 100);
    f.render(300);
    ASSERT_EQ(kss_ended(f.player.get()), 1);
    kss_seek(f.player.get(), 150);
    EXPECT_EQ(kss_ended(f.player.get()), 0);
    // Frame 150 is halfway through the kept fade, so 1000 becomes 500. A lost fade would give 1000
    // here.
    EXPECT_EQ(f.render(1)[0], 500);
}

TEST(KssPlayerTest, KeepsSnapshotsEveryIntervalAndThinsThemWhenFull) {
    // 100 Hz: the first interval is 1000 frames. Snapshots are taken where a chunk begins.
    Fixture f(100, ramp, 8);
    ASSERT_EQ(kss_start(f.player.get(), 1), 1);
    EXPECT_EQ(kss_state_size(f.player.get()), 8);
    EXPECT_EQ(kss_snapshot_interval(f.player.get()), 1000);
    // One frame short of the interval, so that the next chunk begins at 999 and isn't due yet.
    f.render(999);
    EXPECT_EQ(static_cast<std::int32_t>(kss_snapshot_positions(f.player.get()).size()), 0);
    f.render(1);   // the chunk at frame 999 began before the interval
    f.render(10);  // the chunk at 1000 is due
    ASSERT_EQ(static_cast<std::int32_t>(kss_snapshot_positions(f.player.get()).size()), 1);
    EXPECT_EQ(kss_snapshot_positions(f.player.get())[0], 1000);

    for (int i = 0; i < 16000; ++i) {
        f.render(10);  // up to frame 161,010
    }
    // Each time the sixteen slots are full, the next due snapshot thins them to every second one and doubles the
    // interval: 1000 .. 16000, then 2000 .. 32000, 4000 .. 64000, 8000 .. 128000, and now 16000 .. 160000.
    EXPECT_EQ(kss_snapshot_interval(f.player.get()), 16000);
    // The series of 8000 is full at 128,000. At 136,000 it is thinned to eight, 16,000 to 128,000,
    // and the snapshots at 144,000 and 160,000 bring it to ten.
    ASSERT_EQ(static_cast<std::int32_t>(kss_snapshot_positions(f.player.get()).size()), 10);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(kss_snapshot_positions(f.player.get())[i], 16000 * static_cast<std::int64_t>(i + 1)) << i;
    }
    EXPECT_EQ(kss_snapshot_state_sizes(f.player.get()), std::vector<std::size_t>(10, 8u));
    // The fake's own counter at the last save agrees with the position the player lists, so the
    // state belongs to that frame.
    EXPECT_EQ(f.log.saved.back(), 160000);
}

TEST(KssPlayerTest, ThinningKeepsEverySecondSnapshot) {
    Fixture f(100, ramp, 8);
    ASSERT_EQ(kss_start(f.player.get(), 0), 1);
    for (int i = 0; i < 1700; ++i) {
        f.render(10);  // frames 0 .. 17000: snapshots at 1000 .. 16000, the 17th due at 17000 is not reached
    }
    ASSERT_EQ(static_cast<std::int32_t>(kss_snapshot_positions(f.player.get()).size()), 16);
    f.render(10);  // the chunk at 17000: thinning, then 16000 + 2000 is not due yet
    ASSERT_EQ(static_cast<std::int32_t>(kss_snapshot_positions(f.player.get()).size()), 8);
    EXPECT_EQ(kss_snapshot_interval(f.player.get()), 2000);
    // Those left are multiples of the doubled interval, 2000 to 16,000, so the spacing stays even
    // from the start of the song.
    for (std::int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(kss_snapshot_positions(f.player.get())[static_cast<std::size_t>(i)], 2000 * (i + 1)) << i;
    }
    // The states must be thinned together with their positions; each of the eight kept still has
    // its 8 bytes.
    EXPECT_EQ(kss_snapshot_state_sizes(f.player.get()), std::vector<std::size_t>(8, 8u));
}

TEST(KssPlayerTest, SeekingRestoresTheLastSnapshotAtOrBeforeTheTarget) {
    Fixture f(100, ramp, 8);
    ASSERT_EQ(kss_start(f.player.get(), 0), 1);
    for (int i = 0; i < 500; ++i) {
        f.render(10);  // frames 0 .. 5000: snapshots at 1000, 2000, 3000, 4000
    }
    ASSERT_EQ(static_cast<std::int32_t>(kss_snapshot_positions(f.player.get()).size()), 4);

    // At 100 Hz a frame is 10 ms. From the snapshot at 2000 only 500 frames have to be emulated,
    // and the single reset is still the one from the start.
    kss_seek(f.player.get(), 25'000);  // frame 2500: back, from the snapshot at 2000
    EXPECT_EQ(f.log.loaded, (std::vector<std::int64_t>{2000}));
    EXPECT_EQ(f.log.resets.size(), 1u);
    EXPECT_EQ(f.render(1)[0], ramp(2500));

    kss_seek(f.player.get(), 5'000);  // frame 500: before every snapshot, so the song restarts
    EXPECT_EQ(f.log.resets.size(), 2u);
    EXPECT_EQ(f.render(1)[0], ramp(500));

    // The player is at frame 501 and the target is 4500. The snapshots taken earlier outlive the
    // seeks back, so it can jump to the one at 4000 instead of emulating all the way.
    kss_seek(f.player.get(), 45'000);  // forward past a snapshot ahead of the position: jump to it
    EXPECT_EQ(f.log.loaded, (std::vector<std::int64_t>{2000, 4000}));
    EXPECT_EQ(f.render(1)[0], ramp(4500));

    // The target is frame 4520 and the position 4501. Loading the snapshot at 4000 would go
    // backwards and cost more than the 19 frames still to go.
    kss_seek(f.player.get(), 45'200);  // forward within the last snapshot's reach: emulate on
    EXPECT_EQ(f.log.loaded.size(), 2u);
    EXPECT_EQ(f.render(1)[0], ramp(4520));
}

TEST(KssPlayerTest, RestartingASongKeepsItsSnapshotsAndAnotherSongDropsThem) {
    Fixture f(100, ramp, 8);
    ASSERT_EQ(kss_start(f.player.get(), 3), 1);
    // 17,100 frames reach past the chunk at 17,000 where the first thinning happens, so a kept
    // interval of 2000 can be told from a fresh one of 1000.
    for (int i = 0; i < 1710; ++i) {
        f.render(10);
    }
    ASSERT_EQ(kss_snapshot_interval(f.player.get()), 2000);
    const std::int32_t count = static_cast<std::int32_t>(kss_snapshot_positions(f.player.get()).size());
    ASSERT_GT(count, 0);

    ASSERT_EQ(kss_start(f.player.get(), 3), 1);
    EXPECT_EQ(static_cast<std::int32_t>(kss_snapshot_positions(f.player.get()).size()), count);
    EXPECT_EQ(kss_snapshot_interval(f.player.get()), 2000);

    ASSERT_EQ(kss_start(f.player.get(), 4), 1);
    EXPECT_EQ(static_cast<std::int32_t>(kss_snapshot_positions(f.player.get()).size()), 0);
    // The interval goes back to its first value along with the dropped snapshots; at 100 Hz that
    // is ten seconds, or 1000 frames.
    EXPECT_EQ(kss_snapshot_interval(f.player.get()), 1000);
    EXPECT_TRUE(kss_snapshot_state_sizes(f.player.get()).empty());
}

TEST(KssPlayerTest, OpenRefusesWithOneSentence) {
    std::vector<std::uint8_t> sega = kssHeader();
    sega[15] = 0x02;
    std::vector<std::uint8_t> notKss = kssHeader();
    // Only the fourth byte differs, so a check of the first three would let this file through.
    notKss[3] = 'Y';
    const MusicMachineOpener unreadable = [](std::span<const std::uint8_t>, std::int32_t) {
        return std::unique_ptr<MusicMachine>();
    };
    const MusicMachineOpener outOfMemory =
        [](std::span<const std::uint8_t>, std::int32_t) -> std::unique_ptr<MusicMachine> { throw std::bad_alloc(); };
    // Stands in the cases that must be refused before a machine is made; being called at all fails
    // the test.
    const MusicMachineOpener neverCalled = [](std::span<const std::uint8_t>,
                                              std::int32_t) -> std::unique_ptr<MusicMachine> {
        ADD_FAILURE() << "the machine was asked";
        return nullptr;
    };
    struct Case {
        const char* name;
        const std::uint8_t* data;
        std::uint64_t size;
        std::int32_t rate;
        const MusicMachineOpener* opener;
        std::string sentence;
    };
    const std::vector<Case> cases{
        {"15 bytes", kssHeader().data(), 15, 48000, &neverCalled, "Not an MSX music file"},
        {"no data", nullptr, 100, 48000, &neverCalled, "Not an MSX music file"},
        {"rate 0", kssHeader().data(), kssHeader().size(), 0, &neverCalled, "Not an MSX music file"},
        {"other signature", notKss.data(), notKss.size(), 48000, &neverCalled, "Not an MSX music file"},
        {"Sega flag", sega.data(), sega.size(), 48000, &neverCalled, "A KSS file for Sega's sound chip, not the MSX's"},
        {"4 GiB", kssHeader().data(), std::uint64_t{1} << 32, 48000, &neverCalled,
         "An MSX music file larger than any there is"},
        {"unreadable", kssHeader().data(), kssHeader().size(), 48000, &unreadable,
         "The MSX music file could not be read"},
        {"out of memory", kssHeader().data(), kssHeader().size(), 48000, &outOfMemory, "Out of memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char error[256];
        // Leaves no zero byte in the buffer, so the comparison below relies on the player writing
        // the terminator itself.
        std::memset(error, 'x', sizeof error);
        EXPECT_EQ(kss_open_on(*c.opener, c.data, c.size, c.rate, error, sizeof error), nullptr);
        EXPECT_EQ(std::string(error), c.sentence);
    }
}

TEST(KssPlayerTest, TheErrorSentenceIsCutToFitAndASuccessEmptiesTheBuffer) {
    char small[5];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(kss_open(kssHeader().data(), 3, 48000, small, sizeof small), nullptr);
    // Five bytes hold four characters and the terminator.
    EXPECT_EQ(std::string(small), "Not ");
    char untouched = 'x';
    // A capacity of 0 means nothing may be written, not even a terminator; a null buffer with a
    // capacity is accepted in the same way below.
    EXPECT_EQ(kss_open(kssHeader().data(), 3, 48000, &untouched, 0), nullptr);
    EXPECT_EQ(untouched, 'x');
    EXPECT_EQ(kss_open(kssHeader().data(), 3, 48000, nullptr, 256), nullptr);

    char error[256];
    std::memset(error, 'x', sizeof error);
    KssPlayerPtr player = kss_open(kssHeader().data(), kssHeader().size(), 48000, error, sizeof error);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(error[0], '\0');
    // No song has been started yet, which reads as -1 because 0 is a valid song number.
    EXPECT_EQ(kss_song(player.get()), -1);
    EXPECT_FALSE(kss_has_fade(player.get()));
    // Ten seconds at 48,000 Hz.
    EXPECT_EQ(kss_snapshot_interval(player.get()), 480000);
    // release() gives up ownership first, so the pointer's own deleter doesn't close the player a
    // second time. Closing null must do nothing.
    kss_close(player.release());
    kss_close(nullptr);
}

TEST(KssPlayerTest, PlaysTheFixtureThroughTheRealMachineAndSeeksToTheFrame) {
    constexpr std::int32_t RATE = 44100;
    const std::vector<std::uint8_t> file = shared::music::makeKss({.frequencyHz = 880.0});
    char error[256];
    KssPlayerPtr player = kss_open(file.data(), file.size(), RATE, error, sizeof error);
    ASSERT_NE(player, nullptr) << error;
    ASSERT_EQ(kss_start(player.get(), 0), 1);
    // The real machine reports no state here, so no snapshots are kept and the seek back to 300 ms
    // has to restart the song.
    EXPECT_EQ(kss_state_size(player.get()), 0);
    // One second of stereo: RATE frames of two samples each.
    std::vector<std::int16_t> out(2 * RATE);
    kss_render(player.get(), out.data(), RATE);
    const auto measure = shared::music::measurePcm(out, 2, RATE);
    // The tolerance is one percent of 880 Hz. The level check after it makes sure that the tone
    // was not measured in near-silence.
    EXPECT_NEAR(measure.dominantHz, 880.0, 8.8);
    EXPECT_GT(measure.rms, 0.01);

    kss_seek(player.get(), 2500);
    EXPECT_EQ(kss_position_ms(player.get()), 2500);
    // 2500 * 44,100 / 1000 = 110,250 frames, and 300 ms gives 13,230. Both come out whole, so no
    // rounding hides an error of one frame.
    EXPECT_EQ(kss_position_frames(player.get()), 2500 * RATE / 1000);
    kss_seek(player.get(), 300);
    EXPECT_EQ(kss_position_frames(player.get()), 300 * RATE / 1000);
    EXPECT_EQ(static_cast<std::int32_t>(kss_snapshot_positions(player.get()).size()), 0);
    kss_render(player.get(), out.data(), RATE);
    EXPECT_NEAR(shared::music::measurePcm(out, 2, RATE).dominantHz, 880.0, 8.8);
    EXPECT_EQ(kss_ended(player.get()), 0);
}

}  // namespace
}  // namespace orv::playback::native
