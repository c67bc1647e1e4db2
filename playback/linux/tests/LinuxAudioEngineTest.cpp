#include "playback/linux/LinuxAudioEngine.hpp"

#include <gtest/gtest.h>

#include <pthread.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

#include "platform/concurrent/MainDispatcher.hpp"
#include "playback/decoders/GmeDecoderFactory.hpp"
#include "shared/music/NsfMaker.hpp"
#include "shared/music/PcmAnalysis.hpp"
#include "shared/music/VgmMaker.hpp"
#include "testing/TempDir.hpp"
#include "testing/WaitUntil.hpp"

namespace orv::playback::linux {
namespace {

namespace music = orv::shared::music;
using player::EngineReport;
using namespace player::reports;

constexpr int RATE = 48000;

// The whole engine on SDL's disk driver, which writes what the device plays (interleaved float stereo) to a
// file at the pace of a real device.
class LinuxAudioEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", capturePath().c_str(), 1);
        engine = std::make_unique<LinuxAudioEngine>(main, std::make_shared<decoders::GmeDecoderFactory>());
        engine->setReportListener([this](const EngineReport& report) { reports.push_back(report); });
    }
    void TearDown() override {
        engine.reset();
        main->runPending();
        ::unsetenv("SDL_DISKAUDIOFILE");
        ::unsetenv("SDL_AUDIODRIVER");
    }

    std::string capturePath() const { return (folder / "capture.raw").string(); }

    // Runs the main thread's tasks (the engine's reports) until `done` holds, sleeping until the engine posts the
    // next one. False only when nothing is posted for HANG_GUARD: a hang guard that reports an engine that never
    // answers, far beyond any wait a loaded machine makes.
    bool runUntil(const std::function<bool()>& done) {
        for (;;) {
            std::uint64_t seen = 0;
            {
                const std::lock_guard lock(postsMutex);
                seen = posts;
            }
            main->runPending();
            if (done()) {
                return true;
            }
            std::unique_lock lock(postsMutex);
            if (!posted.wait_for(lock, HANG_GUARD, [&] { return posts != seen; })) {
                return false;
            }
        }
    }
    bool has(const EngineReport& report) const {
        return std::find(reports.begin(), reports.end(), report) != reports.end();
    }

    // The captured sound from its first audible frame on, without the silence the device played while the ring
    // ran dry (a decoder thread held up by a loaded machine): every run of at least GAP_FRAMES silent frames before
    // the last audible frame is cut out. The tones played here never hold an exact zero that long, so what is
    // left is what the engine rendered, in its own time.
    std::vector<float> captured() const {
        std::ifstream in(capturePath(), std::ios::binary);
        std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<float> samples(raw.size() / sizeof(float));
        std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
        const auto silentFrame = [&](std::size_t frame) {
            return samples[2 * frame] == 0.0f && samples[2 * frame + 1] == 0.0f;
        };
        const std::size_t frames = samples.size() / 2;
        std::size_t lastAudible = 0;
        for (std::size_t frame = 0; frame < frames; ++frame) {
            if (!silentFrame(frame)) {
                lastAudible = frame;
            }
        }
        std::vector<float> sound;
        std::size_t frame = 0;
        while (frame < frames && silentFrame(frame)) {
            ++frame;
        }
        while (frame < frames) {
            std::size_t silentEnd = frame;
            while (silentEnd < lastAudible && silentFrame(silentEnd)) {
                ++silentEnd;
            }
            if (silentEnd - frame >= GAP_FRAMES) {
                frame = silentEnd;
            }
            sound.insert(sound.end(), samples.begin() + static_cast<std::ptrdiff_t>(2 * frame),
                         samples.begin() + static_cast<std::ptrdiff_t>(2 * frame + 2));
            ++frame;
        }
        return sound;
    }
    static std::span<const float> slice(const std::vector<float>& sound, int fromMs, int toMs) {
        const auto from = std::min(sound.size(), static_cast<std::size_t>(fromMs) * RATE / 1000 * 2);
        const auto to = std::min(sound.size(), static_cast<std::size_t>(toMs) * RATE / 1000 * 2);
        return std::span(sound).subspan(from, to - from);
    }

    static constexpr auto HANG_GUARD = orv::testing::HANG_GUARD;
    static constexpr std::size_t GAP_FRAMES = RATE / 250;  // 4 ms

    orv::testing::TempDir folder{"orveltide-engine"};
    std::mutex postsMutex;
    std::condition_variable posted;
    std::uint64_t posts = 0;  // tasks posted to the main thread; guarded by postsMutex
    std::shared_ptr<platform::concurrent::MainDispatcher> main = std::make_shared<platform::concurrent::MainDispatcher>(
        std::make_shared<platform::concurrent::SystemClock>(), [this] {
            {
                const std::lock_guard lock(postsMutex);
                ++posts;
            }
            posted.notify_all();
        });
    std::vector<EngineReport> reports;
    std::unique_ptr<LinuxAudioEngine> engine;
};

// Opens through game-music-emu and remembers the name of the thread that opened.
class ThreadNamingFactory final : public api::AudioDecoderFactory {
  public:
    std::unique_ptr<api::AudioDecoder> open(std::span<const std::uint8_t> bytes, std::int32_t sampleRate) override {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        threadName = name;
        return gme.open(bytes, sampleRate);
    }
    api::SourceInfo probe(std::span<const std::uint8_t> bytes) override { return gme.probe(bytes); }

    decoders::GmeDecoderFactory gme;
    std::string threadName;  // written on the decoder thread before the Loaded report is posted
};

player::SourceBytes bytesOf(std::vector<std::uint8_t> bytes) {
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

TEST_F(LinuxAudioEngineTest, PlaysAVgmToItsEndThroughTheDevice) {
    engine->load(1, "tone.vgm", bytesOf(music::makeVgm({.frequencyHz = 440, .seconds = 1})), 0, 0, -1, 0);
    engine->setActive(true);
    engine->setPlaying(true);
    ASSERT_TRUE(runUntil(
        [&] { return has(Ended{1}) || (!reports.empty() && std::holds_alternative<Failed>(reports.back())); }));
    ASSERT_TRUE(has(Ended{1})) << player::toString(reports.back());
    EXPECT_EQ(reports.front(), EngineReport(Loaded{1}));
    engine->stop();

    const auto sound = captured();
    const music::PcmMeasure measure = music::measurePcm(slice(sound, 100, 900), 2, RATE);
    EXPECT_NEAR(measure.dominantHz, 440, 3);
    EXPECT_GT(measure.rms, 0.05);
    // Every position report grows and the last one is about the end of the tone.
    std::int64_t last = -1;
    for (const EngineReport& report : reports) {
        if (const auto* position = std::get_if<Position>(&report)) {
            EXPECT_GE(position->positionMs, last);
            last = position->positionMs;
        }
    }
    EXPECT_GE(last, 750);
}

TEST_F(LinuxAudioEngineTest, AFadeIsSilentByItsEnd) {
    engine->load(1, "tone.nsf", bytesOf(music::makeNsf({.frequencyHz = 440})), 0, 0, 1000, 2000);
    engine->setActive(true);
    engine->setPlaying(true);
    ASSERT_TRUE(runUntil([&] { return has(Ended{1}); }));
    engine->stop();

    const auto sound = captured();
    const double full = music::measurePcm(slice(sound, 200, 900), 2, RATE).rms;
    EXPECT_GT(full, 0.05);
    EXPECT_LT(music::measurePcm(slice(sound, 2000, 2500), 2, RATE).rms, full * 0.6);
    EXPECT_LT(music::measurePcm(slice(sound, 3050, 3300), 2, RATE).rms, 0.001);
}

TEST_F(LinuxAudioEngineTest, ASeekLandsWhereAsked) {
    engine->load(3, "tone.nsf", bytesOf(music::makeNsf({})), 0, 0, -1, 0);
    engine->setActive(true);
    engine->setPlaying(true);
    ASSERT_TRUE(runUntil([&] { return has(Loaded{3}); }));
    engine->seek(3, 10000, -1, 0);
    ASSERT_TRUE(runUntil([&] { return has(Sought{3, 10000}); }));
    const std::size_t seekReport = static_cast<std::size_t>(
        std::find(reports.begin(), reports.end(), EngineReport(Sought{3, 10000})) - reports.begin());
    ASSERT_TRUE(runUntil([&] { return reports.size() > seekReport + 1; }));
    const auto* next = std::get_if<Position>(&reports[seekReport + 1]);
    ASSERT_NE(next, nullptr) << player::toString(reports[seekReport + 1]);
    EXPECT_GE(next->positionMs, 10250);
    EXPECT_LT(next->positionMs, 10400);
}

TEST_F(LinuxAudioEngineTest, DecodesOnTheThreadNamedOrvDecoder) {
    auto factory = std::make_shared<ThreadNamingFactory>();
    engine = std::make_unique<LinuxAudioEngine>(main, factory);
    engine->setReportListener([this](const EngineReport& report) { reports.push_back(report); });
    engine->load(1, "tone.vgm", bytesOf(music::makeVgm({})), 0, 0, -1, 0);
    ASSERT_TRUE(runUntil([&] { return has(Loaded{1}); }));
    EXPECT_EQ(factory->threadName, "orv-decoder");
}

TEST_F(LinuxAudioEngineTest, StopThenLoadWithoutBytesFailsWithTheId) {
    engine->load(1, "tone.vgm", bytesOf(music::makeVgm({})), 0, 0, -1, 0);
    engine->stop();
    engine->load(2, "tone.vgm", nullptr, 0, 0, -1, 0);
    ASSERT_TRUE(runUntil([&] { return has(Failed{2, "No file for tone.vgm"}); }));
    engine->setVolume(2.0f);  // clamped; nothing to observe but that it does not disturb anything
    engine->load(3, "tone.vgm", bytesOf(music::makeVgm({})), 0, 0, -1, 0);
    ASSERT_TRUE(runUntil([&] { return has(Loaded{3}); }));
}

}  // namespace
}  // namespace orv::playback::linux
