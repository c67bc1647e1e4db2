#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machines/fixtures/GmeReference.hpp"
#include "machines/nes/ExpansionLevels.hpp"
#include "machines/nes/NesMusicMachine.hpp"
#include "shared/music/NsfMaker.hpp"
#include "shared/music/PcmAnalysis.hpp"

namespace orv::machines::nes {
namespace {

constexpr std::int32_t RATE = 48000;

std::unique_ptr<NesMusicMachine> openMachine(const std::vector<std::uint8_t>& file) {
    std::string why;
    std::unique_ptr<NesMusicMachine> machine = NesMusicMachine::open(file, RATE, why);
    EXPECT_NE(machine, nullptr) << why;
    return machine;
}

std::vector<std::int16_t> render(NesMusicMachine& machine, double seconds) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * RATE));
    for (std::size_t done = 0; done < out.size(); done += 1024) {
        machine.calculate(std::span(out).subspan(done, std::min<std::size_t>(1024, out.size() - done)));
    }
    return out;
}

double db(double rms) {
    return 20 * std::log10(rms);
}

TEST(NesMachineTest, ApuSquarePlaysAtItsPitchAndAtGameMusicEmusLevel) {
    const std::vector<std::uint8_t> file = shared::music::makeNsf({.frequencyHz = 440.0});
    auto machine = openMachine(file);
    machine->reset(0);
    const std::vector<std::int16_t> ours = render(*machine, 1.0);
    const shared::music::PcmMeasure measure = shared::music::measurePcm(std::span(ours).subspan(RATE / 2), 1, RATE);
    const std::vector<std::int16_t> gme = gmereference::firstSecond(file, RATE);
    const shared::music::PcmMeasure reference =
        shared::music::measurePcm(std::span(gme).subspan(static_cast<std::size_t>(RATE)), 2, RATE);
    EXPECT_NEAR(measure.dominantHz, reference.dominantHz, 0.5);
    EXPECT_NEAR(db(measure.rms), db(reference.rms), 0.5) << measure.rms << " " << reference.rms;
}

}  // namespace
}  // namespace orv::machines::nes

namespace orv::machines::nes {
namespace {

std::vector<std::uint8_t> probe(const std::string& name) {
    std::ifstream in(std::string(ORV_EXPANSION_PROBES_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each probe plays a full-volume APU square (1.5 s to 2.9 s), then the chip's (4.5 s to 6 s).
TEST(NesMachineTest, TheExpansionProbesSoundInBothHalvesAtTheChipsMeasuredLevelsAgainstTheApu) {
    struct Case {
        const char* file;
        double decibels;
    };
    const std::vector<Case> cases{
        {"db_fds.nsf", 20 * std::log10(ExpansionLevels::FDS)},
        {"db_mmc5.nsf", 20 * std::log10(ExpansionLevels::MMC5)},
        {"db_vrc7.nsf", 20 * std::log10(ExpansionLevels::VRC7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto machine = openMachine(probe(c.file));
        machine->reset(0);
        const std::vector<std::int16_t> out = render(*machine, 6.0);
        const auto part = [&](double from, double to) {
            const auto first = static_cast<std::size_t>(from * RATE);
            return shared::music::measurePcm(std::span(out).subspan(first, static_cast<std::size_t>(to * RATE) - first),
                                             1, RATE)
                .rms;
        };
        const double apu = part(1.5, 2.9);
        const double chip = part(4.5, 6.0);
        EXPECT_GT(db(apu), -20.0);
        EXPECT_NEAR(db(chip) - db(apu), c.decibels, 1.0) << db(chip) - db(apu);
    }
}

}  // namespace
}  // namespace orv::machines::nes
