#include "platform/kss/MsxMusicMachine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/kss/GmeKssMachine.hpp"
#include "platform/kss/tests/KssPrograms.hpp"
#include "testing/music/KssMaker.hpp"
#include "testing/music/PcmAnalysis.hpp"

namespace orv::platform::kss {
namespace {

using programs::kssFile;
using programs::Voice;
using testing::music::KssChips;
using testing::music::KssHeader;
using testing::music::makeKss;
using testing::music::measurePcm;

constexpr std::int32_t RATE = 48000;

std::vector<std::int16_t> render(KssMachine& machine, std::size_t count) {
    std::vector<std::int16_t> mono(count);
    for (std::size_t done = 0; done < count; done += 1024) {
        machine.calculate(std::span(mono).subspan(done, std::min<std::size_t>(1024, count - done)));
    }
    return mono;
}

std::unique_ptr<MsxMusicMachine> openOurs(const std::vector<std::uint8_t>& file, std::int32_t rate = RATE) {
    std::string why;
    std::unique_ptr<MsxMusicMachine> machine = MsxMusicMachine::open(file, rate, why);
    EXPECT_NE(machine, nullptr) << why;
    return machine;
}

struct Reference {
    const char* name;
    std::vector<std::uint8_t> file;
    std::int32_t song;
    int seconds;
};

TEST(MsxMusicMachineTest, PlaysLikeTheReferenceEmulatorSecondBySecond) {
    const std::vector<double> scale{261.63, 329.63, 392.0, 523.25};
    const std::vector<Reference> cases{
        {"fixture PSG", makeKss({.frequencyHz = 440.0}), 0, 2},
        {"fixture KSSX PSG", makeKss({.frequencyHz = 1000.0, .header = KssHeader::KSSX, .songCount = 4}), 2, 2},
        {"fixture flagged for MSX-MUSIC", makeKss({.frequencyHz = 660.0, .chips = KssChips::PSG_AND_MSX_MUSIC}), 0, 2},
        {"PSG melody", kssFile(programs::melody(Voice::PSG, scale, 60)), 0, 4},
        {"SCC melody", kssFile(programs::melody(Voice::SCC, scale, 60)), 0, 4},
        {"SCC tone, low", kssFile(programs::melody(Voice::SCC, {110.0}, 60)), 0, 2},
        {"8 KiB banks", kssFile(programs::bankTones(true, 4)), 9, 2},
        {"16 KiB banks", kssFile(programs::bankTones(false, 0)), 3, 2},
    };
    for (const Reference& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MsxMusicMachine> ours = openOurs(c.file);
        std::unique_ptr<KssMachine> reference = GmeKssMachine::open(c.file, RATE);
        ASSERT_NE(ours, nullptr);
        ASSERT_NE(reference, nullptr);
        ours->reset(c.song);
        reference->reset(c.song);
        for (int second = 0; second < c.seconds; ++second) {
            SCOPED_TRACE(second);
            const std::vector<std::int16_t> a = render(*ours, RATE);
            const std::vector<std::int16_t> b = render(*reference, RATE);
            // The middle of each second: the notes change at its edges.
            const auto middle = [](const std::vector<std::int16_t>& pcm) {
                return std::span(pcm).subspan(RATE / 10, RATE * 8 / 10);
            };
            const auto ma = measurePcm(middle(a), 1, RATE);
            const auto mb = measurePcm(middle(b), 1, RATE);
            ASSERT_GT(mb.rms, 0.001);
            EXPECT_NEAR(ma.dominantHz, mb.dominantHz, mb.dominantHz * 0.005);
            EXPECT_NEAR(20 * std::log10(ma.rms / mb.rms), 0.0, 1.5) << ma.rms << " vs " << mb.rms;
        }
        EXPECT_FALSE(ours->stopped());
    }
}

}  // namespace
}  // namespace orv::platform::kss
