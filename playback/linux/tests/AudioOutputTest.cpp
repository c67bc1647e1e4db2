#include "playback/linux/AudioOutput.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "platform/concurrent/Clock.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "testing/RecordingLog.hpp"
#include "testing/TempDir.hpp"
#include "testing/WaitUntil.hpp"

namespace orv::playback::linux {
namespace {

using player::EngineReport;
using namespace player::reports;

class AudioOutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ring = native::zv_ring_create(12000);
        output = std::make_unique<AudioOutput>(ring.get(), 48000.0,
                                               [this](const EngineReport& report) { reports.push_back(report); });
    }
    void TearDown() override {
        output.reset();
        ::unsetenv("SDL_AUDIODRIVER");
    }

    std::unique_ptr<native::AudioRing> ring;
    std::vector<EngineReport> reports;
    std::unique_ptr<AudioOutput> output;
};

TEST_F(AudioOutputTest, StartOpensTheDeviceOnceAndPauseAndStopLeaveIt) {
    output->start();
    const SDL_AudioDeviceID device = output->device();
    ASSERT_NE(device, 0u) << (output->problem() ? *output->problem() : "");
    EXPECT_TRUE(output->isRunning());
    output->start();
    EXPECT_EQ(output->device(), device);
    EXPECT_TRUE(output->isRunning());

    output->pause();
    EXPECT_FALSE(output->wantRunning());
    EXPECT_FALSE(output->isRunning());
    EXPECT_EQ(output->device(), device);
    output->start();
    EXPECT_TRUE(output->isRunning());
    EXPECT_EQ(output->device(), device);  // resumed, not reopened

    output->stop();
    EXPECT_FALSE(output->wantRunning());
    EXPECT_EQ(output->device(), 0u);
    output->start();
    EXPECT_TRUE(output->isRunning());
    EXPECT_EQ(output->problem(), std::nullopt);
    EXPECT_TRUE(reports.empty());
}

TEST_F(AudioOutputTest, SessionEventsBecomeReports) {
    output->start();
    ASSERT_NE(output->device(), 0u);
    const auto removed = [](SDL_AudioDeviceID which, bool capture) {
        SDL_Event event{};
        event.type = SDL_AUDIODEVICEREMOVED;
        event.adevice.which = which;
        event.adevice.iscapture = capture ? 1 : 0;
        return event;
    };
    struct Case {
        const char* name;
        std::function<void()> event;
        std::vector<EngineReport> expected;
    };
    const SDL_AudioDeviceID device = output->device();
    const std::vector<Case> cases = {
        {"interruption began", [&] { output->interruptionBegan(); }, {Interrupted{}}},
        {"ended without resume", [&] { output->interruptionEnded(false); }, {}},
        {"ended with resume", [&] { output->interruptionEnded(true); }, {Resumed{}}},
        {"another device removed", [&] { output->handleEvent(removed(device + 100, false)); }, {}},
        {"a capture device removed", [&] { output->handleEvent(removed(device, true)); }, {}},
        {"our device removed", [&] { output->handleEvent(removed(device, false)); }, {OutputLost{}}},
        {"our device removed again", [&] { output->handleEvent(removed(device, false)); }, {}},
    };
    for (const Case& c : cases) {
        reports.clear();
        c.event();
        EXPECT_EQ(reports, c.expected) << c.name;
    }
    // The lost device was closed; the next start opens one again.
    EXPECT_EQ(output->device(), 0u);
    output->start();
    EXPECT_TRUE(output->isRunning());
}

TEST_F(AudioOutputTest, AMediaServicesResetRebuildsOnlyWhenSoundIsWanted) {
    output->start();
    output->pause();
    output->mediaServicesWereReset();
    EXPECT_EQ(output->device(), 0u);
    output->start();
    EXPECT_TRUE(output->isRunning());

    output->mediaServicesWereReset();  // while running: at once again
    EXPECT_TRUE(output->isRunning());
}

TEST_F(AudioOutputTest, FailuresAreLoggedWithEveryEarlierOne) {
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(output->attempt("First thing failed", [](std::string& error) {
        error = "No device";
        return false;
    }));
    EXPECT_FALSE(output->attempt("Second thing failed", [](std::string&) { return false; }));
    EXPECT_TRUE(output->attempt("Never logged", [](std::string&) { return true; }));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed,
              "Orveltide: First thing failed: No device\n"
              "Orveltide: First thing failed: No device; Second thing failed: null\n");
    EXPECT_EQ(output->problem(), "First thing failed: No device; Second thing failed: null");
}

TEST_F(AudioOutputTest, AnAudioSystemThatCannotStartIsLoggedAndTriedAgain) {
    // Without a log of its own the output writes to the process log (on standard output); given one, only there.
    struct Case {
        const char* name;
        bool ownLog;
        const char* logged;
    };
    for (const Case& c : {Case{"the process log", false, "Orveltide: The audio session could not be set up: "},
                          Case{"a log of its own", true, "info: The audio session could not be set up: "}}) {
        SCOPED_TRACE(c.name);
        output.reset();
        auto log = c.ownLog ? std::make_shared<orv::testing::RecordingLog>() : nullptr;
        ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        output = std::make_unique<AudioOutput>(
            ring.get(), 48000.0, [](const EngineReport&) {}, nullptr, log);
        ::testing::internal::CaptureStdout();
        output->start();
        const std::string printed = ::testing::internal::GetCapturedStdout();
        const std::vector<std::string> lines = log ? log->lines() : std::vector<std::string>{printed};
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind(c.logged, 0), 0u) << lines[0];
        if (log)
            EXPECT_EQ(printed, "");
        EXPECT_EQ(output->device(), 0u);

        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        output->start();
        EXPECT_TRUE(output->isRunning());
    }
}

TEST_F(AudioOutputTest, OutputsAreSdlsDevicesAndAChoiceThatCannotOpenKeepsTheOneThatPlays) {
    // The dummy driver has only a default device: its stand-in name is not listed, but it opens by that name.
    EXPECT_EQ(output->outputs(), std::vector<std::string>{});
    const std::vector<std::string> outputs{"System audio output device"};
    EXPECT_EQ(output->chosen(), std::nullopt);
    output->start();
    ASSERT_NE(output->device(), 0u);

    EXPECT_TRUE(output->choose(outputs[0]));
    EXPECT_EQ(output->chosen(), outputs[0]);
    // (The dummy driver opens one device at a time: the new one was opened after the old one closed.)
    EXPECT_TRUE(output->isRunning());
    const SDL_AudioDeviceID named = output->device();
    EXPECT_TRUE(output->choose(outputs[0]));  // the same again: nothing happens
    EXPECT_EQ(output->device(), named);

    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(output->choose("No such output"));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("The sound output \"No such output\" could not be opened"), std::string::npos) << printed;
    EXPECT_EQ(output->chosen(), outputs[0]);
    EXPECT_NE(output->device(), 0u);  // the old one, opened again
    EXPECT_TRUE(output->isRunning());

    output->pause();
    EXPECT_TRUE(output->choose(std::nullopt));  // a paused device is switched and stays paused
    EXPECT_FALSE(output->isRunning());
    EXPECT_EQ(output->chosen(), std::nullopt);
    output->start();
    EXPECT_TRUE(output->isRunning());
    EXPECT_TRUE(reports.empty());
}

TEST_F(AudioOutputTest, AChoiceWhileClosedCountsFromTheNextStartAndALostOutputFallsBackToTheDefault) {
    EXPECT_TRUE(output->choose("No such output"));  // nothing open: only remembered
    EXPECT_EQ(output->chosen(), "No such output");
    EXPECT_EQ(output->device(), 0u);
    ::testing::internal::CaptureStdout();
    output->start();  // cannot open it: plays through the default instead
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(output->isRunning());
    EXPECT_EQ(output->chosen(), std::nullopt);

    ASSERT_TRUE(output->choose("System audio output device"));
    SDL_Event removed{};
    removed.type = SDL_AUDIODEVICEREMOVED;
    removed.adevice.which = output->device();
    output->handleEvent(removed);
    EXPECT_EQ(reports, std::vector<EngineReport>{OutputLost{}});
    EXPECT_EQ(output->chosen(), std::nullopt);
}

TEST_F(AudioOutputTest, AStartThatCannotOpenTheChosenOutputPlaysOnTheDefaultAndKeepsWhatFailedUntilTold) {
    using api::AudioOutputState;
    struct Case {
        const char* name;
        bool playedBefore;  // started and stopped before the choice
    };
    for (const Case& c : {Case{"the first start", false}, Case{"a start after a stop", true}}) {
        SCOPED_TRACE(c.name);
        if (c.playedBefore) {
            output->start();
            output->stop();
        }
        ASSERT_TRUE(output->choose("USB headset"));  // nothing open: only remembered
        EXPECT_EQ(output->state().value(), (AudioOutputState{.inUse = "USB headset", .notOpened = std::nullopt}));
        ::testing::internal::CaptureStdout();
        output->start();
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find("The sound output \"USB headset\" could not be opened"), std::string::npos) << printed;
        EXPECT_TRUE(output->isRunning());
        EXPECT_EQ(output->state().value(), (AudioOutputState{.inUse = std::nullopt, .notOpened = "USB headset"}));
        // A start while it plays opens nothing and tells nothing new.
        output->start();
        output->failureTold();
        EXPECT_EQ(output->state().value(), AudioOutputState{});
        output->stop();
        output->start();
        EXPECT_EQ(output->state().value(), AudioOutputState{});
        output->stop();
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(AudioOutputTest, TheOutputInUseFollowsTheLossOfItsDevice) {
    using api::AudioOutputState;
    std::vector<AudioOutputState> seen;
    const auto main =
        std::make_shared<platform::concurrent::MainDispatcher>(std::make_shared<platform::concurrent::SystemClock>());
    const platform::concurrent::Subscription watching =
        output->state().collect(main, [&](const AudioOutputState& state) { seen.push_back(state); });
    main->runPending();
    output->start();
    ASSERT_TRUE(output->choose("System audio output device"));
    main->runPending();
    SDL_Event removed{};
    removed.type = SDL_AUDIODEVICEREMOVED;
    removed.adevice.which = output->device();
    output->handleEvent(removed);
    main->runPending();
    EXPECT_EQ(seen, (std::vector<AudioOutputState>{{}, {.inUse = "System audio output device"}, {}}));
    EXPECT_EQ(reports, std::vector<EngineReport>{OutputLost{}});
    output->start();  // the next start plays on the default without a word
    EXPECT_TRUE(output->isRunning());
    EXPECT_EQ(output->state().value(), AudioOutputState{});
}

// The disk driver writes what a device plays to the file named as the device. A ring of numbered frames played
// through one file and switched to another mid-way must come out whole, in order, across the two files. (This
// driver opens the new device beside the old one.)
TEST_F(AudioOutputTest, ASwitchWhilePlayingLosesNoFrameOfTheRing) {
    output.reset();
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    const testing::TempDir folder("orveltide-output");
    const std::string first = (folder / "first.raw").string();
    const std::string second = (folder / "second.raw").string();
    constexpr int FRAMES = 12000;
    std::vector<std::int16_t> numbered;
    for (int i = 1; i <= FRAMES; ++i) {
        numbered.push_back(static_cast<std::int16_t>(i));
        numbered.push_back(static_cast<std::int16_t>(-i));
    }
    ASSERT_EQ(native::zv_ring_write(ring.get(), numbered.data(), FRAMES), FRAMES);
    output = std::make_unique<AudioOutput>(ring.get(), 48000.0, [](const EngineReport&) {});
    ASSERT_TRUE(output->choose(first));
    native::zv_ring_set_playing(ring.get(), 1);
    output->start();
    ASSERT_TRUE(output->isRunning()) << (output->problem() ? *output->problem() : "");
    // Switch once the first device has played part of the ring. The driver paces itself as a real device (a
    // 4096-frame buffer every 85 ms), so the rest normally still waits in the ring; what is checked holds either way.
    // The device's thread moves the read position and tells nobody, so it is looked at until it gets there.
    ASSERT_TRUE(orv::testing::waitUntil([&] { return native::zv_ring_read_position(ring.get()) >= FRAMES / 4; }));
    ASSERT_TRUE(output->choose(second));
    EXPECT_TRUE(output->isRunning());
    ASSERT_TRUE(orv::testing::waitUntil([&] { return native::zv_ring_read_position(ring.get()) >= FRAMES; }));
    output.reset();

    // The frames that are not silence, from both files in turn, as the numbers written.
    std::vector<int> heard;
    int firstCount = 0;
    for (const std::string& file : {first, second}) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<float> samples(bytes.size() / sizeof(float));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
        for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
            if (samples[i] != 0.0f) {
                heard.push_back(static_cast<int>(std::lround(samples[i] * 32768.0f)));
                EXPECT_EQ(samples[i + 1], -samples[i]);
            }
        }
        if (file == first) {
            firstCount = static_cast<int>(heard.size());
        }
    }
    EXPECT_GE(firstCount, FRAMES / 4);
    std::vector<int> expected(FRAMES);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(heard, expected);
}

}  // namespace
}  // namespace orv::playback::linux
