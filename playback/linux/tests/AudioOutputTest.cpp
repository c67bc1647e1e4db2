#include "playback/linux/AudioOutput.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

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
    output.reset();
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    output = std::make_unique<AudioOutput>(ring.get(), 48000.0, [](const EngineReport&) {});
    ::testing::internal::CaptureStdout();
    output->start();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.rfind("Orveltide: The audio session could not be set up: ", 0), 0u) << printed;
    EXPECT_EQ(output->device(), 0u);

    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    output->start();
    EXPECT_TRUE(output->isRunning());
}

}  // namespace
}  // namespace orv::playback::linux
