/*
 * Opens a good KSS file, one with a patched init address and an NSF file through openKssMachine,
 * and tells from stateSize and the captured log which machine answered.
 */
#include "machines/msx/KssMachineChoice.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "machines/fixtures/KssPrograms.hpp"
#include "shared/music/KssMaker.hpp"
#include "shared/music/NsfMaker.hpp"

namespace orv::machines::msx {
namespace {

using namespace orv::machines::driver;

constexpr std::int32_t RATE = 48000;

TEST(KssMachineChoiceTest, OurMachineByDefaultAndGameMusicEmusForAFileOursRefusesLoggedOnce) {
    const std::vector<std::uint8_t> good = shared::music::makeKss({});
    std::vector<std::uint8_t> refused = good;
    // The address is stored low byte first, so 0x00 then 0x10 reads as 0x1000.
    refused[0x08] = 0x00;  // init at $1000, where the file has no code: ours refuses, game-music-emu plays
    refused[0x09] = 0x10;

    ::testing::internal::CaptureStdout();
    std::unique_ptr<MusicMachine> ours = openKssMachine(good, RATE);
    ASSERT_NE(ours, nullptr);
    EXPECT_GT(ours->stateSize(), 0) << "our machine saves its state";
    std::unique_ptr<MusicMachine> first = openKssMachine(refused, RATE);
    std::unique_ptr<MusicMachine> second = openKssMachine(refused, RATE);
    const std::string log = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->stateSize(), 0) << "the fallback cannot save its state";
    // The capture spans all three openings, so one newline means the good file logged nothing and
    // the refused file's two openings gave one line between them.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("starts its music where it has no code"), std::string::npos) << log;

    // Opened after the capture ends, so whatever this logs stays out of the count.
    EXPECT_EQ(openKssMachine(shared::music::makeNsf({}), RATE), nullptr);
}

}  // namespace
}  // namespace orv::machines::msx
