#include "playback/linux/DecoderPump.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/concurrent/MainDispatcher.hpp"
#include "playback/api/AudioDecodeException.hpp"
#include "playback/decoders/SgcVgmDecoderFactory.hpp"
#include "playback/linux/LinuxAudioEngine.hpp"
#include "shared/music/VgmMaker.hpp"
#include "testing/RecordingLog.hpp"

namespace orv::playback::linux {
namespace {

using platform::concurrent::MainDispatcher;
using player::EngineReport;
using namespace player::reports;

constexpr std::int32_t RATE = 48000;

// What the fake decoders of one test share with it.
struct FakeState {
    int opens = 0;
    int trackStarts = 0;
    std::optional<std::int64_t> positionOverrideMs;  // else the start (or seek target) plus what was rendered
    std::int64_t endAfterFrames = -1;                // -1: never ends
    std::int64_t throwAfterFrames = -1;              // render throws once this many frames were rendered
    std::vector<std::size_t> renderSizes;            // the sample count of every render
    std::string openError;                           // non-empty: open fails with it
    std::function<bool()> newerCommandWaiting;       // asked by every seek, as a long seek of a real decoder does
    std::vector<bool> seeksSawNewerCommand;
    int positionAsks = 0;  // the pump asks at every look at the ring
    // Called as the decoder is opened ("open"), starts its track ("start"), seeks ("seek") and renders ("render").
    std::function<void(std::string_view step)> during;
};

class FakeDecoder final : public api::AudioDecoder {
  public:
    explicit FakeDecoder(std::shared_ptr<FakeState> state) : AudioDecoder({RATE, 2}, 1), state_(std::move(state)) {}

  private:
    std::int64_t positionMsOf() const override {
        ++state_->positionAsks;
        return state_->positionOverrideMs.value_or(baseMs_ + rendered_ * 1000 / RATE);
    }
    bool trackEndedOf() const override { return state_->endAfterFrames >= 0 && rendered_ >= state_->endAfterFrames; }
    void closePlayer() override {}
    void renderInto(std::span<std::int16_t> samples) override {
        if (state_->during)
            state_->during("render");
        state_->renderSizes.push_back(samples.size());
        if (state_->throwAfterFrames >= 0 && rendered_ >= state_->throwAfterFrames) {
            throw api::AudioDecodeException("The emulator crashed", api::FailureKind::OTHER);
        }
        // Frame f of the track: left f mod 30000, right its negation, so a test sees order and gaps.
        for (std::size_t i = 0; i < samples.size(); i += 2) {
            const auto frame = static_cast<std::int16_t>((rendered_ + static_cast<std::int64_t>(i / 2)) % 30000);
            samples[i] = frame;
            samples[i + 1] = static_cast<std::int16_t>(-frame);
        }
        rendered_ += static_cast<std::int64_t>(samples.size() / 2);
    }
    void seekToMs(std::int64_t positionMs) override {
        if (state_->during)
            state_->during("seek");
        if (state_->newerCommandWaiting)
            state_->seeksSawNewerCommand.push_back(state_->newerCommandWaiting());
        baseMs_ = positionMs;
        rendered_ = 0;
    }
    void setFadeMs(std::int64_t, std::int64_t) override {}
    void startTrackAt(std::int32_t) override {
        if (state_->during)
            state_->during("start");
        ++state_->trackStarts;
        baseMs_ = 0;
        rendered_ = 0;
    }
    api::DecoderTrackInfo trackInfoOf(std::int32_t) override { return {}; }

    std::shared_ptr<FakeState> state_;
    std::int64_t baseMs_ = 0;
    std::int64_t rendered_ = 0;
};

class FakeFactory final : public api::AudioDecoderFactory {
  public:
    explicit FakeFactory(std::shared_ptr<FakeState> state) : state_(std::move(state)) {}
    std::unique_ptr<api::AudioDecoder> open(std::span<const std::uint8_t>, std::int32_t) override {
        ++state_->opens;
        if (state_->during)
            state_->during("open");
        if (!state_->openError.empty()) {
            throw api::AudioDecodeException(state_->openError, api::FailureKind::UNREADABLE);
        }
        return std::make_unique<FakeDecoder>(state_);
    }
    api::SourceInfo probe(std::span<const std::uint8_t>) override { return {}; }

  private:
    std::shared_ptr<FakeState> state_;
};

class DecoderPumpTest : public ::testing::Test {
  protected:
    explicit DecoderPumpTest(std::int32_t capacity = 12000) : ring(native::zv_ring_create(capacity)) {}

    void makePump(std::int32_t deviceBlockFrames = DeviceFeed::DEVICE_FRAMES) {
        pump = std::make_unique<DecoderPump>(
            std::make_shared<FakeFactory>(state), ring.get(),
            [this](EngineReport report) { reports.push_back(report); }, thread, RATE, nullptr, deviceBlockFrames, log);
    }
    void SetUp() override { makePump(); }
    // A new case of a table: a fresh ring of `capacity`, decoder state, decoder thread (no timer of the last case's
    // pump), reports and log; the pump is made by the case.
    void startOver(std::int32_t capacity) {
        pump.reset();
        thread = MainDispatcher::forTests();
        reports.clear();
        ring = native::zv_ring_create(capacity);
        state = std::make_shared<FakeState>();
        log = std::make_shared<orv::testing::RecordingLog>();
    }

    std::int32_t drain(std::int32_t frames) {
        std::vector<float> sink(static_cast<std::size_t>(frames));
        return native::zv_ring_read(ring.get(), sink.data(), sink.data(), frames);
    }

    std::shared_ptr<MainDispatcher> thread = MainDispatcher::forTests();
    std::shared_ptr<FakeState> state = std::make_shared<FakeState>();
    std::unique_ptr<native::AudioRing> ring;
    std::vector<EngineReport> reports;
    std::shared_ptr<orv::testing::RecordingLog> log = std::make_shared<orv::testing::RecordingLog>();
    std::unique_ptr<DecoderPump> pump;
    player::SourceBytes file = std::make_shared<const std::vector<std::uint8_t>>(16, 0);
};

class SmallRingPumpTest : public DecoderPumpTest {
  protected:
    SmallRingPumpTest() : DecoderPumpTest(4800) {}
};

TEST_F(SmallRingPumpTest, PositionsAreCorrectedByWhatWaitsInTheRing) {
    state->positionOverrideMs = 5080;
    pump->load(1, "a", file, 0, 0, -1, 0);
    thread->runUntilIdle();  // five chunks fill the 4800-frame ring; then the loop waits
    ASSERT_EQ(native::zv_ring_written(ring.get()), 4800);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0], EngineReport(Loaded{1}));
    EXPECT_EQ(reports[1], EngineReport(Position{1, 5060}));  // the first check always reports: 960 frames waiting
    EXPECT_EQ(reports[2], EngineReport(Position{1, 4980}));  // 4800 frames (100 ms) waiting at 5080 ms

    state->positionOverrideMs = 60;  // 60 - 100 is raised to 0
    thread->advanceTimeBy(DecoderPump::WAIT_MS);
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[3], EngineReport(Position{1, 0}));
    thread->advanceTimeBy(100);
    EXPECT_EQ(reports.size(), 4u);  // the same 250 ms step is not reported again
}

// A full ring is looked at again once half of what it holds has played (100 ms ring: 50 ms), or earlier when the
// next position step falls due; that one wake-up fills all the room that has come free.
TEST_F(SmallRingPumpTest, AFullRingSleepsUntilHalfOfItHasPlayedOrTheNextPositionStep) {
    struct Case {
        const char* what;
        std::int64_t decoderMs;  // the heard position is 100 ms (the full ring) behind it
        std::int64_t sleepMs;
    };
    for (const auto& c : {Case{"half the ring", 10'100, 50}, Case{"a position step 10 ms away", 10'340, 10}}) {
        startOver(4800);
        state->positionOverrideMs = c.decoderMs;
        makePump();
        native::zv_ring_set_playing(ring.get(), 1);
        pump->load(1, "a", file, 0, 0, -1, 0);
        thread->runUntilIdle();
        ASSERT_EQ(native::zv_ring_written(ring.get()), 4800) << c.what;
        ASSERT_EQ(drain(2880), 2880);
        thread->advanceTimeBy(c.sleepMs - 1);
        EXPECT_EQ(native::zv_ring_written(ring.get()), 4800) << c.what;
        thread->advanceTimeBy(1);
        EXPECT_EQ(native::zv_ring_written(ring.get()), 4800 + 2880) << c.what << ": three chunks in one wake-up";
    }
}

// The heard position moves only when the device takes a block from the ring. A sleep ends at a position step only
// while the ring plays (a paused ring is looked at every WAIT_MS); a step not heard when it was due is looked for
// again one device block later (the next take), not in ever shorter sleeps towards it.
TEST_F(SmallRingPumpTest, APositionStepEndsASleepOnlyWhileTheRingPlaysAndIsLookedForAgainAtTheNextTake) {
    constexpr std::int32_t BLOCK = 480;  // 10 ms, less than a chunk: a take leaves no room for one
    struct Case {
        const char* what;
        bool playing;
        std::int64_t firstSleepMs;
        std::int64_t secondSleepMs;  // nothing taken meanwhile
    };
    for (const auto& c :
         {Case{"playing", true, 5, 10}, Case{"paused", false, DecoderPump::WAIT_MS, DecoderPump::WAIT_MS}}) {
        startOver(4800);
        state->positionOverrideMs = 10'345;  // heard 10'245 with the ring full: the next step 5 ms away
        makePump(BLOCK);
        native::zv_ring_set_playing(ring.get(), c.playing ? 1 : 0);
        pump->load(1, "a", file, 0, 0, -1, 0);
        thread->runUntilIdle();
        ASSERT_EQ(native::zv_ring_written(ring.get()), 4800) << c.what;
        const std::int64_t start = thread->clock().nowMs();
        EXPECT_EQ(thread->nextTimerAtMs(), start + c.firstSleepMs) << c.what;
        thread->advanceTimeBy(c.firstSleepMs);
        EXPECT_EQ(thread->nextTimerAtMs(), start + c.firstSleepMs + c.secondSleepMs) << c.what;
        if (!c.playing)
            continue;
        const std::size_t before = reports.size();
        ASSERT_EQ(drain(BLOCK), BLOCK);  // the take: heard 10'255
        thread->advanceTimeBy(c.secondSleepMs);
        ASSERT_EQ(reports.size(), before + 1) << c.what;
        EXPECT_EQ(reports.back(), EngineReport(Position{1, 10'255})) << c.what;
    }
}

// Once the device has taken a block, a playing ring's sleep ends just after the last take that leaves at least
// QUEUED_FLOOR_MS waiting in the engine's ring (two 4,096-frame blocks, three 2,048-frame ones, so that a step is
// reported within a tenth of a second), and the steps the takes before it brought are reported then. A device that
// takes its blocks at a steady pace for ten seconds is never short of frames, finds at least QUEUED_FLOOR_MS waiting
// at every wake-up of the loop, hears every step reported within a tenth of a second of the take that brought it,
// and the loop wakes about 1.5 (4,096-frame blocks) to 2 times a step (with a wake-up of its own for each step it
// woke twice a step with either). A device that falls silent without a pause (a stale last take) is looked at once
// a block, not in a busy loop.
TEST_F(DecoderPumpTest,
       WithTheDevicesTakesKnownTheLoopWakesAtTheLastTakeThatLeavesTheFloorWaitingAndReportsTheStepsTheyBrought) {
    constexpr std::int64_t FLOOR_FRAMES = DecoderPump::QUEUED_FLOOR_MS * RATE / 1000;
    struct Case {
        std::int32_t ring;
        std::int32_t block;
        int mostWakes;  // in 10 s: 40 steps (250 ms to 10 s)
        // What still waits for the device at least, just after each take once the ring was first filled: what a
        // late wake-up of the loop has in hand before a gap is heard.
        std::int64_t leastWaiting;
    };
    for (const Case c : {Case{LinuxAudioEngine::RING_FRAMES, 2048, 80, FLOOR_FRAMES},
                         Case{LinuxAudioEngine::RING_FRAMES, DeviceFeed::DEVICE_FRAMES, 60, FLOOR_FRAMES}}) {
        SCOPED_TRACE(c.block);
        startOver(c.ring);
        makePump(c.block);
        native::zv_ring_set_playing(ring.get(), 1);
        pump->load(1, "a", file, 0, 0, -1, 0);
        thread->runUntilIdle();
        reports.clear();
        const std::int64_t start = thread->clock().nowMs();
        std::int64_t taken = 0;  // blocks taken
        int wakes = 0;
        std::int64_t leastWaiting = c.ring;
        // 10 s, and a little more for the last step's report.
        for (std::int64_t ms = 0; ms < 10'200; ++ms) {
            // Take k comes at its exact time in whole milliseconds, as a device's callback would.
            if (ms >= taken * c.block * 1000 / RATE) {
                ASSERT_EQ(drain(c.block), c.block) << c.block << ": short at take " << taken;
                pump->deviceTakes().took();
                ++taken;
                if (taken > 1)
                    leastWaiting = std::min(
                        leastWaiting, native::zv_ring_written(ring.get()) - native::zv_ring_read_position(ring.get()));
                // What the device now plays from: every step is reported within a tenth of a second of the
                // take that brought it.
                const std::int64_t heardMs = taken * c.block * 1000 / RATE;
                for (const auto& report : reports) {
                    const auto* position = std::get_if<Position>(&report);
                    ASSERT_NE(position, nullptr);
                    const std::int64_t stepFrames = position->positionMs / DecoderPump::POSITION_STEP_MS *
                                                    DecoderPump::POSITION_STEP_MS * RATE / 1000;
                    const std::int64_t broughtMs = (stepFrames + c.block - 1) / c.block * c.block * 1000 / RATE;
                    EXPECT_LE(position->positionMs - broughtMs, 100) << c.block << ": heard " << position->positionMs;
                }
                if (heardMs / DecoderPump::POSITION_STEP_MS > 0 && !reports.empty())
                    EXPECT_LE(heardMs - std::get<Position>(reports.back()).positionMs,
                              DecoderPump::POSITION_STEP_MS + c.block * 1000 / RATE + 100)
                        << c.block;
            }
            const std::optional<std::int64_t> due = thread->nextTimerAtMs();
            ASSERT_TRUE(due.has_value());
            if (*due <= start + ms + 1 && ms < 10'000) {
                ++wakes;
                EXPECT_GE(native::zv_ring_written(ring.get()) - native::zv_ring_read_position(ring.get()), FLOOR_FRAMES)
                    << c.block << ": a wake-up at " << ms << " ms";
            }
            thread->advanceTimeBy(1);
        }
        EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                                [](const EngineReport& r) {
                                    return std::get<Position>(r).positionMs / DecoderPump::POSITION_STEP_MS <= 40;
                                }),
                  40)
            << c.block;
        EXPECT_LE(wakes, c.mostWakes) << c.block;
        EXPECT_GE(leastWaiting, c.leastWaiting) << c.block;

        // The device stops taking: the loop looks once a block, at most.
        const std::int64_t silentFrom = thread->clock().nowMs();
        int looks = 0;
        for (int ms = 0; ms < 1000; ++ms) {
            if (*thread->nextTimerAtMs() <= silentFrom + ms + 1)
                ++looks;
            thread->advanceTimeBy(1);
        }
        EXPECT_LE(looks, 1000 * RATE / c.block / 1000 + 1) << c.block;
        EXPECT_GE(looks, 1) << c.block;
    }
}

// A decoder thread held up by a busy machine: every wake-up of the loop comes QUEUED_FLOOR_MS late while the device
// takes its blocks at its pace. What waited at the wake-up covers the delay, so the device is never short of frames
// (with half of a 12,000-frame ring a wake-up found 69 ms waiting, and the next take came up short).
TEST_F(DecoderPumpTest, EveryWakeUpLateByTheFloorLeavesTheDeviceNoGap) {
    for (const std::int32_t block : {2048, 4096}) {
        startOver(LinuxAudioEngine::RING_FRAMES);
        makePump(block);
        native::zv_ring_set_playing(ring.get(), 1);
        pump->load(1, "a", file, 0, 0, -1, 0);
        thread->runUntilIdle();
        platform::concurrent::VirtualClock& clock = thread->virtualClock();
        const std::int64_t start = clock.nowMs();
        std::int64_t taken = 0;
        std::optional<std::int64_t> heldDue;  // the wake-up held up last, due at this time
        std::int64_t heldUntil = 0;           // the decoder thread runs nothing before then
        int held = 0;
        for (std::int64_t ms = 0; ms < 10'000; ++ms) {
            if (ms >= taken * block * 1000 / RATE) {
                ASSERT_EQ(drain(block), block) << block << ": short at take " << taken;
                pump->deviceTakes().took();
                ++taken;
            }
            const std::optional<std::int64_t> due = thread->nextTimerAtMs();
            ASSERT_TRUE(due.has_value());
            if (*due <= start + ms + 1 && due != heldDue) {
                heldDue = due;
                heldUntil = *due + DecoderPump::QUEUED_FLOOR_MS;
                ++held;
            }
            if (start + ms < heldUntil)
                clock.setNowMs(start + ms + 1);  // time goes on; the decoder thread does not run
            else
                thread->advanceTimeBy(1);
        }
        EXPECT_GE(held, 30) << block;
    }
}

// A draining ring is looked at again as its last frame plays: the end is reported then, not a sleep later.
TEST_F(DecoderPumpTest, ADrainingRingWakesTheLoopAsItsLastFramePlays) {
    state->endAfterFrames = 1920;  // two chunks: 40 ms
    native::zv_ring_set_playing(ring.get(), 1);
    pump->load(1, "a", file, 0, 0, -1, 0);
    thread->runUntilIdle();
    ASSERT_EQ(drain(1920), 1920);
    thread->advanceTimeBy(39);
    EXPECT_EQ(std::count(reports.begin(), reports.end(), EngineReport(Ended{1})), 0);
    thread->advanceTimeBy(1);
    EXPECT_EQ(std::count(reports.begin(), reports.end(), EngineReport(Ended{1})), 1);
}

TEST_F(DecoderPumpTest, EndsOnlyOnceTheRingHasPlayedTheLastFrameAndNeverWhilePaused) {
    state->endAfterFrames = 1920;  // two chunks
    pump->load(1, "a", file, 0, 0, -1, 0);
    thread->runUntilIdle();
    ASSERT_EQ(native::zv_ring_written(ring.get()), 1920);
    thread->advanceTimeBy(2000);  // not playing: nothing drains
    EXPECT_EQ(std::count(reports.begin(), reports.end(), EngineReport(Ended{1})), 0);

    native::zv_ring_set_playing(ring.get(), 1);
    ASSERT_EQ(drain(1000), 1000);
    thread->advanceTimeBy(50);
    EXPECT_EQ(std::count(reports.begin(), reports.end(), EngineReport(Ended{1})), 0);
    ASSERT_EQ(drain(2000), 920);
    thread->advanceTimeBy(DecoderPump::WAIT_MS);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), EngineReport(Ended{1}));
    thread->advanceTimeBy(100);
    EXPECT_EQ(std::count(reports.begin(), reports.end(), EngineReport(Ended{1})), 1);
}

// The chunk that meets the ring's end is still one render of the chunk's size (a decoder in a helper renders chunks
// of that size ahead), copied in two parts into the ring: every frame arrives once and in order; a render of that
// chunk that fails publishes nothing of it.
TEST_F(DecoderPumpTest, AChunkAcrossTheRingsEndArrivesInOrderOrNotAtAll) {
    for (const bool failInSecondPart : {false, true}) {
        startOver(12000);
        state->throwAfterFrames = failInSecondPart ? 11520 : -1;  // the chunk across the ring's end fails
        makePump();
        pump->load(1, "a", file, 0, 0, -1, 0);
        thread->runUntilIdle();
        ASSERT_EQ(native::zv_ring_written(ring.get()), 11520);  // twelve chunks; 480 frames of room left
        native::zv_ring_set_playing(ring.get(), 1);
        ASSERT_EQ(drain(11520), 11520);
        thread->advanceTimeBy(DecoderPump::WAIT_MS);
        if (failInSecondPart) {
            EXPECT_EQ(native::zv_ring_written(ring.get()), 11520);
            EXPECT_EQ(reports.back(), EngineReport(Failed{1, "The emulator crashed"}));
            continue;
        }
        ASSERT_EQ(native::zv_ring_written(ring.get()), 11520 + 11520);
        EXPECT_EQ(std::count(state->renderSizes.begin(), state->renderSizes.end(), std::size_t{1920}),
                  static_cast<std::ptrdiff_t>(state->renderSizes.size()));
        std::vector<float> left(11520), right(11520);
        ASSERT_EQ(native::zv_ring_read(ring.get(), left.data(), right.data(), 11520), 11520);
        for (std::int32_t i = 0; i < 11520; ++i) {
            ASSERT_EQ(left[i], static_cast<float>((11520 + i) % 30000) / 32768.0f) << i;
            ASSERT_EQ(right[i], -static_cast<float>((11520 + i) % 30000) / 32768.0f) << i;
        }
    }
}

// A load or seek empties the ring while the loop sleeps: the ring is filled again at once, not when the sleep ends,
// and the loop goes on as one chain (as many looks a second as before).
TEST_F(DecoderPumpTest, ALoadOrSeekWhileTheLoopSleepsRefillsTheRingAtOnce) {
    for (const bool seek : {true, false}) {
        startOver(12000);
        makePump();
        pump->load(1, "a", file, 0, 0, -1, 0);
        thread->runUntilIdle();
        ASSERT_EQ(native::zv_ring_written(ring.get()), 11520);
        const int asksBefore = state->positionAsks;
        thread->advanceTimeBy(1000);  // not playing: the loop only looks
        const int asksPerSecond = state->positionAsks - asksBefore;
        ASSERT_GT(asksPerSecond, 0);

        thread->advanceTimeBy(30);  // somewhere in a sleep
        if (seek)
            pump->seek(1, 5000, -1, 0);
        else
            pump->load(2, "a", nullptr, 0, 0, -1, 0);
        thread->runUntilIdle();
        EXPECT_EQ(native::zv_ring_written(ring.get()) - native::zv_ring_read_position(ring.get()), 11520)
            << (seek ? "seek" : "load");

        const int asksAfter = state->positionAsks;
        thread->advanceTimeBy(1000);
        EXPECT_LE(state->positionAsks - asksAfter, asksPerSecond + 2) << (seek ? "seek" : "load");
    }
}

// Every step between a load and its first chunk in the ring that keeps the sound waiting for two seconds or more is
// told once, with the file's name and what it waited on; quick steps say nothing. The clock moves only while the
// step of the case runs (or, for the load's turn, between the call and the decoder thread taking it).
TEST_F(DecoderPumpTest, ALongWaitBeforeTheFirstChunkIsLoggedOnceWithWhatItWaitedOn) {
    struct Case {
        std::string_view step;  // "" for none, "turn" for the load's turn on the decoder thread
        std::int64_t tookMs;
        std::vector<std::string> lines;
    };
    const std::string on = "warn: Song.minigsf: waited ";
    for (const Case& c : {
             Case{"", 0, {}},
             Case{"open", 1'999, {}},
             Case{"turn", 2'000, {on + "2.0 s for its turn on the decoder thread (the commands before it)"}},
             Case{"open",
                  13'000,
                  {on + "13.0 s for the decoder to open the file (a decoder in a helper process: the helper's start "
                        "and its load of the file, a GSF's player library among it)"}},
             Case{"start", 2'500, {on + "2.5 s for the decoder to start the track"}},
             Case{"seek", 4'000, {on + "4.0 s for the decoder to reach the start position"}},
             Case{"render", 7'000, {on + "7.0 s for its first chunk of sound in the ring"}},
         }) {
        startOver(12000);
        makePump();
        auto& clock = thread->virtualClock();
        bool done = false;
        state->during = [&](std::string_view step) {
            if (step == c.step && !done) {
                done = true;
                clock.setNowMs(clock.nowMs() + c.tookMs);
            }
        };
        pump->load(1, "src-1", file, 0, 30'000, -1, 0, "Song.minigsf");
        if (c.step == "turn")
            clock.setNowMs(clock.nowMs() + c.tookMs);
        thread->runUntilIdle();
        ASSERT_GT(native::zv_ring_written(ring.get()), 0) << c.step;
        pump->stop();
        thread->runUntilIdle();
        EXPECT_EQ(log->lines(), c.lines) << c.step << " " << c.tookMs << " ms";
    }
}

// A device that takes nothing from a playing ring with sound in it for two seconds or more is told once, when it
// takes again, with how long it took nothing; a paused ring's device waits for nothing, and a short gap says
// nothing.
TEST_F(DecoderPumpTest, ADeviceThatStopsTakingFromAPlayingRingIsLoggedOnceWhenItTakesAgain) {
    constexpr std::int32_t BLOCK = 960;  // 20 ms
    struct Case {
        const char* what;
        std::int64_t gapMs;
        bool pausedInGap;
        std::vector<std::string> lines;
    };
    for (const Case& c : {
             Case{"a short gap", 1'900, false, {}},
             Case{"a long gap",
                  3'000,
                  false,
                  {"warn: Song.minigsf: waited 3.0 s for the sound device to take its next block from the ring"}},
             Case{"paused meanwhile", 5'000, true, {}},
         }) {
        startOver(12000);
        makePump(BLOCK);
        native::zv_ring_set_playing(ring.get(), 1);
        pump->load(1, "src-1", file, 0, 0, -1, 0, "Song.minigsf");
        thread->runUntilIdle();
        // The device takes a block every 20 ms for a second, then nothing for the gap, then again for a second.
        const auto play = [&](std::int64_t ms) {
            for (std::int64_t t = 0; t < ms; t += 20) {
                drain(BLOCK);
                pump->deviceTakes().took();
                thread->advanceTimeBy(20);
            }
        };
        play(1'000);
        if (c.pausedInGap)
            native::zv_ring_set_playing(ring.get(), 0);
        thread->advanceTimeBy(c.gapMs);
        EXPECT_TRUE(log->lines().empty()) << c.what << ": nothing is told while it lasts";
        native::zv_ring_set_playing(ring.get(), 1);
        play(1'000);
        EXPECT_EQ(log->lines(), c.lines) << c.what;
    }
}

TEST_F(DecoderPumpTest, LoadWithoutBytesReusesTheOpenFileOrFails) {
    pump->load(1, "a", file, 0, 0, -1, 0);
    pump->load(2, "a", nullptr, 0, 0, -1, 0);
    pump->load(3, "b", nullptr, 0, 0, -1, 0);
    thread->runUntilIdle();
    EXPECT_EQ(state->opens, 1);
    EXPECT_EQ(state->trackStarts, 2);
    EXPECT_NE(std::find(reports.begin(), reports.end(), EngineReport(Loaded{2})), reports.end());
    EXPECT_NE(
        std::find(reports.begin(), reports.end(), EngineReport(Failed{3, "No file for b", api::FailureKind::NO_FILE})),
        reports.end());
    EXPECT_EQ(std::find(reports.begin(), reports.end(), EngineReport(Loaded{3})), reports.end());

    // A stop drops the kept bytes, so the same id without bytes fails too.
    pump->load(4, "a", file, 0, 0, -1, 0);
    pump->stop();
    pump->load(5, "a", nullptr, 0, 0, -1, 0);
    reports.clear();
    thread->runUntilIdle();
    EXPECT_EQ(reports.back(), EngineReport(Failed{5, "No file for a", api::FailureKind::NO_FILE}));
    EXPECT_EQ(native::zv_ring_space(ring.get()), 12000);
}

TEST_F(DecoderPumpTest, ALoadAtAPositionReportsItAfterTheFirstChunk) {
    pump->load(7, "a", file, 0, 30000, -1, 0);
    thread->runUntilIdle();
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports[0], EngineReport(Loaded{7}));
    EXPECT_EQ(reports[1], EngineReport(Position{7, 30000}));  // 30020 rendered, 20 ms waiting
}

TEST_F(DecoderPumpTest, SeeksOnlyTheCurrentGeneration) {
    pump->seek(1, 5000, -1, 0);  // before any load
    thread->runUntilIdle();
    EXPECT_TRUE(reports.empty());

    pump->load(2, "a", file, 0, 0, -1, 0);
    thread->runUntilIdle();
    reports.clear();
    pump->seek(1, 5000, -1, 0);  // an old generation
    thread->runUntilIdle();
    EXPECT_TRUE(reports.empty());

    pump->seek(2, 10000, -1, 0);
    thread->runUntilIdle();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0], EngineReport(Sought{2, 10000}));
    // Only the seek's report: the ring is not playing, so the corrected position stays in the same step.
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(DecoderPumpTest, ASeekSeesWhetherANewerCommandWaitsBehindIt) {
    auto waiting = std::make_shared<std::atomic<int>>(0);
    state->newerCommandWaiting = DecoderPump::newerCommandWaiting(waiting);
    pump = std::make_unique<DecoderPump>(
        std::make_shared<FakeFactory>(state), ring.get(), [this](EngineReport report) { reports.push_back(report); },
        thread, RATE, waiting);
    pump->load(1, "a", file, 0, 0, -1, 0);
    thread->runUntilIdle();
    pump->seek(1, 300000, -1, 0);
    pump->stop();
    EXPECT_EQ(waiting->load(), 2);
    thread->runUntilIdle();
    pump->load(2, "a", file, 0, 0, -1, 0);
    pump->seek(2, 300000, -1, 0);
    thread->runUntilIdle();
    EXPECT_EQ(state->seeksSawNewerCommand, (std::vector<bool>{true, false}));
    EXPECT_EQ(waiting->load(), 0);
}

TEST_F(DecoderPumpTest, AFailingDecoderIsReportedAndTheNextLoadWorks) {
    state->throwAfterFrames = 960;
    pump->load(1, "a", file, 0, 0, -1, 0);
    thread->runUntilIdle();
    thread->advanceTimeBy(100);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), EngineReport(Failed{1, "The emulator crashed"}));

    state->throwAfterFrames = -1;
    reports.clear();
    pump->load(2, "b", file, 0, 0, -1, 0);
    thread->runUntilIdle();
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports[0], EngineReport(Loaded{2}));
    EXPECT_EQ(reports[1], EngineReport(Position{2, 0}));
    EXPECT_EQ(native::zv_ring_written(ring.get()) - native::zv_ring_read_position(ring.get()), 11520);
}

TEST_F(DecoderPumpTest, AFailedOpenReportsTheDecodersMessage) {
    state->openError = "Wrong file type for this emulator";
    pump->load(1, "a", file, 0, 0, -1, 0);
    thread->runUntilIdle();
    EXPECT_EQ(
        reports,
        (std::vector<EngineReport>{Failed{1, "Wrong file type for this emulator", api::FailureKind::UNREADABLE}}));
    state->openError.clear();
    // The bytes were kept although the open failed: the same id without bytes opens them again.
    pump->load(2, "a", nullptr, 0, 0, -1, 0);
    thread->runUntilIdle();
    EXPECT_EQ(reports[1], EngineReport(Loaded{2}));
}

// A song that is over before the track's length (a VGM that does not loop, here one second of tone, played with a
// length of 3 s and a fade of 2 s) and a load or a seek past its end: the fade the pump sets after the seek must not
// bring the song back, so the ring gets silence only and the track ends once that has played.
TEST_F(DecoderPumpTest, ASeekPastTheEndOfTheSongPlaysNothing) {
    shared::music::VgmOptions options;
    options.version = 0x151;
    options.fmChip = shared::music::VgmFmChip::YM2413;
    options.fmTone = true;
    options.seconds = 1;
    const auto vgm = std::make_shared<const std::vector<std::uint8_t>>(shared::music::makeVgm(options));
    struct Case {
        const char* name;
        bool seek;  // else a load at the position
        std::int64_t positionMs;
    };
    for (const Case& c : {Case{"load at 2 s", false, 2000}, Case{"seek to 2 s", true, 2000},
                          Case{"seek to 1.5 s", true, 1500}, Case{"seek into the fade", true, 4000}}) {
        SCOPED_TRACE(c.name);
        startOver(12000);
        pump = std::make_unique<DecoderPump>(
            std::make_shared<decoders::SgcVgmDecoderFactory>(), ring.get(),
            [this](EngineReport report) { reports.push_back(report); }, thread, RATE);
        native::zv_ring_set_playing(ring.get(), 1);
        pump->load(1, "tone", vgm, 0, c.seek ? 0 : c.positionMs, 3000, 2000);
        thread->runUntilIdle();
        if (c.seek) {
            ASSERT_GT(drain(12000), 0);  // the tone from its start
            pump->seek(1, c.positionMs, 3000, 2000);
            thread->runUntilIdle();
        }
        ASSERT_GT(native::zv_ring_written(ring.get()), 0);
        std::vector<float> left(12000);
        std::vector<float> right(12000);
        const std::int32_t frames = native::zv_ring_read(ring.get(), left.data(), right.data(), 12000);
        ASSERT_GT(frames, 0);
        const auto loud = [](float s) { return s != 0.0F; };
        EXPECT_EQ(std::count_if(left.begin(), left.begin() + frames, loud) +
                      std::count_if(right.begin(), right.begin() + frames, loud),
                  0)
            << "of " << frames << " frames";
        thread->advanceTimeBy(DecoderPump::WAIT_MS);
        EXPECT_EQ(std::count(reports.begin(), reports.end(), EngineReport(Ended{1})), 1);
    }
}

}  // namespace
}  // namespace orv::playback::linux
