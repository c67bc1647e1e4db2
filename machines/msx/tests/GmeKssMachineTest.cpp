#include "machines/msx/GmeKssMachine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shared/music/KssMaker.hpp"
#include "shared/music/NsfMaker.hpp"
#include "shared/music/PcmAnalysis.hpp"

namespace orv::machines::msx {
namespace {

using namespace orv::machines::driver;

using shared::music::KssChips;
using shared::music::KssHeader;
using shared::music::KssOptions;
using shared::music::makeKss;
using shared::music::measurePcm;

constexpr std::int32_t RATE = 48000;

std::vector<std::int16_t> calculate(MusicMachine& machine, std::size_t count) {
    std::vector<std::int16_t> mono(count, 123);
    machine.calculate(mono);
    return mono;
}

TEST(GmeKssMachineTest, PlaysTheToneOfEveryMsxFixtureOnEverySong) {
    struct Case {
        const char* name;
        KssOptions options;
        std::int32_t song;
    };
    const std::vector<Case> cases{
        {"KSCC PSG", {.frequencyHz = 440.0}, 0},
        {"KSCC PSG, last song", {.frequencyHz = 440.0}, 255},
        {"KSSX PSG", {.frequencyHz = 1000.0, .header = KssHeader::KSSX, .firstSong = 3, .songCount = 4}, 5},
        {"MSX-MUSIC flag", {.frequencyHz = 660.0, .chips = KssChips::PSG_AND_MSX_MUSIC}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> file = makeKss(c.options);
        std::unique_ptr<MusicMachine> machine = GmeKssMachine::open(file, RATE);
        ASSERT_NE(machine, nullptr);
        EXPECT_EQ(machine->stateSize(), 0);
        machine->reset(c.song);
        calculate(*machine, RATE / 10);  // settle
        const std::vector<std::int16_t> mono = calculate(*machine, RATE);
        const auto measure = measurePcm(mono, 1, RATE);
        EXPECT_GT(measure.rms, 0.01);
        EXPECT_NEAR(measure.dominantHz, c.options.frequencyHz, c.options.frequencyHz * 0.01);
        EXPECT_FALSE(machine->stopped());
    }
}

TEST(GmeKssMachineTest, IsSilentBeforeTheFirstReset) {
    const std::vector<std::uint8_t> file = makeKss({});
    std::unique_ptr<MusicMachine> machine = GmeKssMachine::open(file, RATE);
    ASSERT_NE(machine, nullptr);
    const std::vector<std::int16_t> mono = calculate(*machine, 3000);
    EXPECT_TRUE(std::all_of(mono.begin(), mono.end(), [](std::int16_t s) { return s == 0; }));
    EXPECT_FALSE(machine->stopped());
}

TEST(GmeKssMachineTest, ResetRestartsTheSongFromTheSameSamples) {
    const std::vector<std::uint8_t> file = makeKss({.frequencyHz = 523.0});
    std::unique_ptr<MusicMachine> machine = GmeKssMachine::open(file, RATE);
    ASSERT_NE(machine, nullptr);
    machine->reset(0);
    const std::vector<std::int16_t> first = calculate(*machine, 5000);
    calculate(*machine, 7000);
    machine->reset(0);
    EXPECT_EQ(calculate(*machine, 5000), first);
}

TEST(GmeKssMachineTest, LogsOnceThatFmIsNotEmulated) {
    const std::vector<std::uint8_t> fm = makeKss({.chips = KssChips::PSG_AND_MSX_MUSIC});
    std::unique_ptr<MusicMachine> machine = GmeKssMachine::open(fm, RATE);
    ASSERT_NE(machine, nullptr);
    ::testing::internal::CaptureStdout();
    machine->reset(0);
    machine->reset(1);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    EXPECT_NE(log.find("FM sound"), std::string::npos);
    EXPECT_NE(log.find("not emulated"), std::string::npos);

    const std::vector<std::uint8_t> psg = makeKss({});
    std::unique_ptr<MusicMachine> plain = GmeKssMachine::open(psg, RATE);
    ASSERT_NE(plain, nullptr);
    ::testing::internal::CaptureStdout();
    plain->reset(0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(GmeKssMachineTest, RefusesWhatItCannotPlay) {
    const std::vector<std::uint8_t> kss = makeKss({});
    const std::vector<std::uint8_t> nsf = shared::music::makeNsf({});
    const std::vector<std::uint8_t> header(kss.begin(), kss.begin() + 8);
    EXPECT_EQ(GmeKssMachine::open(nsf, RATE), nullptr);
    EXPECT_EQ(GmeKssMachine::open(header, RATE), nullptr);
    EXPECT_EQ(GmeKssMachine::open(kss, GmeKssMachine::LOWEST_SAMPLE_RATE - 1), nullptr);
    EXPECT_NE(GmeKssMachine::open(kss, GmeKssMachine::LOWEST_SAMPLE_RATE), nullptr);
}

}  // namespace
}  // namespace orv::machines::msx
