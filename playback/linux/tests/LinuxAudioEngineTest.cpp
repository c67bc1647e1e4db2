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
#include "platform/concurrent/Scope.hpp"
#include "playback/decoders/GmeDecoderFactory.hpp"
#include "playback/player/EnginePlaybackController.hpp"
#include "playback/player/tests/ControllerFakes.hpp"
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
    ASSERT_TRUE(runUntil([&] { return has(Failed{2, "No file for tone.vgm", api::FailureKind::NO_FILE}); }));
    engine->setVolume(2.0f);  // clamped; nothing to observe but that it does not disturb anything
    engine->load(3, "tone.vgm", bytesOf(music::makeVgm({})), 0, 0, -1, 0);
    ASSERT_TRUE(runUntil([&] { return has(Loaded{3}); }));
}

// Where a seek waits until the test lets it through, so the decoder thread is held inside a seek for as long as the
// test wants (as a Mega Drive VGM's seek holds it for seconds), and the test knows when it got there.
class SeekGate {
  public:
    // On the decoder thread, inside a seek.
    void pass() {
        std::unique_lock lock(mutex_);
        waiting_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    // False only when no seek came within the hang guard.
    bool waitForASeek() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, orv::testing::HANG_GUARD, [this] { return waiting_; });
    }
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool waiting_ = false;
    bool open_ = false;
};

// game-music-emu's decoder with its seeks held at the gate.
class GatedSeekDecoder final : public api::AudioDecoder {
  public:
    GatedSeekDecoder(std::unique_ptr<api::AudioDecoder> inner, std::shared_ptr<SeekGate> gate)
        : AudioDecoder(inner->format(), inner->trackCount()), inner_(std::move(inner)), gate_(std::move(gate)) {}

  private:
    std::int64_t positionMsOf() const override { return inner_->positionMs(); }
    bool trackEndedOf() const override { return inner_->trackEnded(); }
    void closePlayer() override { inner_->close(); }
    void renderInto(std::span<std::int16_t> samples) override {
        inner_->render(samples, static_cast<std::int32_t>(samples.size()));
    }
    void seekToMs(std::int64_t positionMs) override {
        gate_->pass();
        inner_->seekTo(positionMs);
    }
    void setFadeMs(std::int64_t startMs, std::int64_t lengthMs) override { inner_->setFade(startMs, lengthMs); }
    void startTrackAt(std::int32_t track) override { inner_->startTrack(track); }
    api::DecoderTrackInfo trackInfoOf(std::int32_t track) override { return inner_->trackInfo(track); }

    std::unique_ptr<api::AudioDecoder> inner_;
    std::shared_ptr<SeekGate> gate_;
};

class GatedSeekFactory final : public api::AudioDecoderFactory {
  public:
    explicit GatedSeekFactory(std::shared_ptr<SeekGate> gate) : gate_(std::move(gate)) {}
    std::unique_ptr<api::AudioDecoder> open(std::span<const std::uint8_t> bytes, std::int32_t sampleRate) override {
        return std::make_unique<GatedSeekDecoder>(gme_.open(bytes, sampleRate), gate_);
    }
    api::SourceInfo probe(std::span<const std::uint8_t> bytes) override { return gme_.probe(bytes); }

  private:
    decoders::GmeDecoderFactory gme_;
    std::shared_ptr<SeekGate> gate_;
};

// The controller over the whole engine, with a seek that takes as long as the test holds it: the track is
// BUFFERING at the target all the while, then READY, and every position from then on is the target or later.
TEST_F(LinuxAudioEngineTest, AHeldSeekIsBufferingAtItsTargetAndPlaysOnFromIt) {
    engine.reset();
    const auto gate = std::make_shared<SeekGate>();
    auto resolver = std::make_shared<player::testing::FakeResolver>();
    resolver->tracks["a"] = api::ResolvedPlaybackItem{api::PlaybackItem{"a", {"Tone", {}, {}, {}, {}}},
                                                      api::AudioSourceRef{"s-a", "uri:a"}, 0, 60'000, 0};
    auto loader = std::make_shared<player::testing::FakeLoader>();
    loader->files["uri:a"] = music::makeNsf({.frequencyHz = 440});
    player::EnginePlaybackController::Collaborators with;
    with.engineProvider = [this, gate] {
        return std::make_shared<LinuxAudioEngine>(main, std::make_shared<GatedSeekFactory>(gate));
    };
    with.resolver = resolver;
    with.sourceLoader = loader;
    with.timingPolicy = [] { return api::TimingPolicy(150'000, 8'000); };
    with.io = main;
    auto scope = std::make_unique<platform::concurrent::Scope>("the test scope", main);
    auto controller = std::make_unique<player::EnginePlaybackController>(*scope, std::move(with));
    // Whatever happens below, the decoder thread is let go before the engine goes.
    const std::unique_ptr<SeekGate, void (*)(SeekGate*)> letGo(gate.get(), [](SeekGate* g) { g->open(); });
    std::vector<api::PlayerState> seen;
    const auto watching = controller->state().collect(main, [&seen](const api::PlayerState& s) { seen.push_back(s); });

    controller->setQueue({api::PlaybackItem{"a", {"Tone", {}, {}, {}, {}}}}, 0, true);
    ASSERT_TRUE(runUntil([&] {
        return controller->state().value().status == api::PlaybackStatus::READY &&
               controller->state().value().positionMs >= 500;
    }));
    main->runPending();  // the states published so far reach `seen`
    const std::size_t fromSeek = seen.size();
    controller->seekTo(10'000);
    main->runPending();
    ASSERT_TRUE(gate->waitForASeek());
    // Held inside the seek: what the engine told before it reaches the controller and changes nothing.
    main->runPending();
    EXPECT_EQ(controller->state().value().status, api::PlaybackStatus::BUFFERING);
    EXPECT_EQ(controller->state().value().positionMs, 10'000);

    gate->open();
    ASSERT_TRUE(runUntil([&] { return controller->state().value().positionMs >= 10'500; }));
    ASSERT_GT(seen.size(), fromSeek);
    bool landed = false;
    std::int64_t last = 10'000;
    for (std::size_t i = fromSeek; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        landed = landed || seen[i].status == api::PlaybackStatus::READY;
        EXPECT_EQ(seen[i].status, landed ? api::PlaybackStatus::READY : api::PlaybackStatus::BUFFERING);
        EXPECT_GE(seen[i].positionMs, last);
        if (!landed)
            EXPECT_EQ(seen[i].positionMs, 10'000);
        last = seen[i].positionMs;
    }
    EXPECT_TRUE(landed);
    controller->stop();
    main->runPending();
    controller.reset();
    scope.reset();
}

}  // namespace
}  // namespace orv::playback::linux
