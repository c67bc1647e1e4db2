#include "playback/linux/LinuxAudioEngine.hpp"

#include <gtest/gtest.h>

#include <pthread.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/concurrent/MainDispatcher.hpp"
#include "playback/linux/GmeDecoderFactory.hpp"
#include "shared/music/NsfMaker.hpp"
#include "shared/music/PcmAnalysis.hpp"
#include "shared/music/VgmMaker.hpp"
#include "testing/TempDir.hpp"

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
        engine = std::make_unique<LinuxAudioEngine>(main, std::make_shared<GmeDecoderFactory>());
        engine->setReportListener([this](const EngineReport& report) { reports.push_back(report); });
    }
    void TearDown() override {
        engine.reset();
        main->runPending();
        ::unsetenv("SDL_DISKAUDIOFILE");
        ::unsetenv("SDL_AUDIODRIVER");
    }

    std::string capturePath() const { return (folder / "capture.raw").string(); }

    // Runs the main thread until `done` holds or `timeoutMs` of real time passed.
    bool runUntil(const std::function<bool()>& done, int timeoutMs) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < until) {
            main->runPending();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    bool has(const EngineReport& report) const {
        return std::find(reports.begin(), reports.end(), report) != reports.end();
    }

    // The captured sound from its first audible frame on.
    std::vector<float> captured() const {
        std::ifstream in(capturePath(), std::ios::binary);
        std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<float> samples(raw.size() / sizeof(float));
        std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
        const auto first = std::find_if(samples.begin(), samples.end(), [](float s) { return s != 0.0f; });
        const auto offset = (first - samples.begin()) & ~std::ptrdiff_t{1};
        return std::vector<float>(samples.begin() + offset, samples.end());
    }
    static std::span<const float> slice(const std::vector<float>& sound, int fromMs, int toMs) {
        const auto from = std::min(sound.size(), static_cast<std::size_t>(fromMs) * RATE / 1000 * 2);
        const auto to = std::min(sound.size(), static_cast<std::size_t>(toMs) * RATE / 1000 * 2);
        return std::span(sound).subspan(from, to - from);
    }

    orv::testing::TempDir folder{"orveltide-engine"};
    std::shared_ptr<platform::concurrent::MainDispatcher> main =
        std::make_shared<platform::concurrent::MainDispatcher>(std::make_shared<platform::concurrent::SystemClock>());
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

    GmeDecoderFactory gme;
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
        [&] { return has(Ended{1}) || (!reports.empty() && std::holds_alternative<Failed>(reports.back())); }, 5000));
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
    ASSERT_TRUE(runUntil([&] { return has(Ended{1}); }, 6000));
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
    ASSERT_TRUE(runUntil([&] { return has(Loaded{3}); }, 2000));
    engine->seek(3, 10000, -1, 0);
    ASSERT_TRUE(runUntil([&] { return has(Position{3, 10000}); }, 2000));
    const std::size_t seekReport = static_cast<std::size_t>(
        std::find(reports.begin(), reports.end(), EngineReport(Position{3, 10000})) - reports.begin());
    ASSERT_TRUE(runUntil([&] { return reports.size() > seekReport + 1; }, 2000));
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
    ASSERT_TRUE(runUntil([&] { return has(Loaded{1}); }, 2000));
    EXPECT_EQ(factory->threadName, "orv-decoder");
}

TEST_F(LinuxAudioEngineTest, StopThenLoadWithoutBytesFailsWithTheId) {
    engine->load(1, "tone.vgm", bytesOf(music::makeVgm({})), 0, 0, -1, 0);
    engine->stop();
    engine->load(2, "tone.vgm", nullptr, 0, 0, -1, 0);
    ASSERT_TRUE(runUntil([&] { return has(Failed{2, "No file for tone.vgm"}); }, 2000));
    engine->setVolume(2.0f);  // clamped; nothing to observe but that it does not disturb anything
    engine->load(3, "tone.vgm", bytesOf(music::makeVgm({})), 0, 0, -1, 0);
    ASSERT_TRUE(runUntil([&] { return has(Loaded{3}); }, 2000));
}

}  // namespace
}  // namespace orv::playback::linux
