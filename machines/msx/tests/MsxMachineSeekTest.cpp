// Our machine under the native KSS player: the player's snapshot ladder makes a seek replay only from the
// nearest saved state, and what follows equals a straight run.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "machines/fixtures/KssPrograms.hpp"
#include "machines/msx/MsxMusicMachine.hpp"
#include "machines/sega/SegaMusicMachine.hpp"
#include "machines/vgm/VgmMachine.hpp"
#include "playback/native/KssPlayer.hpp"
#include "shared/music/SgcMaker.hpp"
#include "shared/music/VgmMaker.hpp"

namespace orv::machines::msx {
namespace {

using namespace orv::machines::z80;
using namespace orv::machines::chips;
using namespace orv::machines::driver;
using namespace orv::machines::sega;
using namespace orv::machines::vgm;

using namespace orv::playback::native;

constexpr std::int32_t RATE = 16000;
constexpr std::int32_t CHUNK = 960;

// Counts the samples the machine is asked for.
class CountingMachine final : public MusicMachine {
  public:
    CountingMachine(std::unique_ptr<MusicMachine> inner, std::int64_t& counted)
        : inner_(std::move(inner)), counted_(counted) {}
    void reset(std::int32_t song) override { inner_->reset(song); }
    using MusicMachine::calculate;
    void calculate(std::span<std::int16_t> left, std::span<std::int16_t> right) override {
        counted_ += static_cast<std::int64_t>(left.size());
        inner_->calculate(left, right);
    }
    bool stopped() const override { return inner_->stopped(); }
    std::int32_t stateSize() const override { return inner_->stateSize(); }
    void saveState(std::span<std::uint8_t> destination) override { inner_->saveState(destination); }
    void loadState(std::span<const std::uint8_t> source) override { inner_->loadState(source); }

  private:
    std::unique_ptr<MusicMachine> inner_;
    std::int64_t& counted_;
};

std::vector<std::int16_t> play(KssPlayer* player, std::int64_t seconds) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * RATE * 2));
    for (std::size_t done = 0; done < out.size(); done += 2 * CHUNK) {
        const auto frames = static_cast<std::int32_t>(std::min<std::size_t>(CHUNK, (out.size() - done) / 2));
        kss_render(player, out.data() + done, frames);
    }
    return out;
}

TEST(MsxMachineSeekTest, ASeekStartsFromTheNearestSnapshotAndGoesOnAsAStraightRun) {
    for (programs::Voice voice : {programs::Voice::SCC, programs::Voice::MSX_MUSIC}) {
        SCOPED_TRACE(static_cast<int>(voice));
        const std::vector<std::uint8_t> file =
            programs::kssFile(programs::melody(voice, {300, 350, 400, 450, 500, 550, 600}, 11));
        std::int64_t counted = 0;
        const MusicMachineOpener opener = [&counted](std::span<const std::uint8_t> bytes, std::int32_t rate) {
            std::unique_ptr<MusicMachine> machine = MsxMusicMachine::opener(bytes, rate);
            return machine ? std::make_unique<CountingMachine>(std::move(machine), counted) : nullptr;
        };
        KssPlayerPtr player = kss_open_on(opener, file.data(), file.size(), RATE, nullptr, 0);
        ASSERT_NE(player, nullptr);
        ASSERT_EQ(kss_start(player.get(), 0), 1);
        const std::vector<std::int16_t> straight = play(player.get(), 130);  // snapshots every 10 s on the way

        for (std::int64_t targetSeconds : {65, 125}) {
            SCOPED_TRACE(targetSeconds);
            counted = 0;
            kss_seek(player.get(), targetSeconds * 1000);
            EXPECT_EQ(kss_position_ms(player.get()), targetSeconds * 1000);
            // At most 5 s from the state saved at 60 s (or 120 s): each snapshot waits for the next chunk boundary
            // after its interval, so it lies a little past its nominal time.
            EXPECT_LE(counted, 5 * RATE);
            EXPECT_GE(counted, 4 * RATE);
            const std::vector<std::int16_t> after = play(player.get(), 5);
            const auto from = straight.begin() + targetSeconds * RATE * 2;
            EXPECT_TRUE(std::equal(after.begin(), after.end(), from)) << "the 5 s after the seek differ";
        }
        player.reset();
    }
}

// Where the render calls split the stream changes nothing: each machine, rendered in blocks of 333, 1,000, 1,024
// and 2,048 samples, gives the same samples as in blocks of 960, so that a seek (which replays in blocks of its own)
// equals a straight run.
TEST(MsxMachineSeekTest, EveryMachineGivesTheSameSamplesWhateverTheBlockSize) {
    const std::vector<double> notes{300, 350, 400, 450, 500, 550, 600};
    struct Case {
        const char* name;
        MusicMachineOpener opener;
        std::vector<std::uint8_t> file;
    };
    const std::vector<Case> cases{
        {"PSG", MsxMusicMachine::opener, programs::kssFile(programs::melody(programs::Voice::PSG, notes, 7))},
        {"SCC", MsxMusicMachine::opener, programs::kssFile(programs::melody(programs::Voice::SCC, notes, 7))},
        {"PSG and SCC, busy", MsxMusicMachine::opener, programs::kssFile(programs::busyDriver())},
        {"FM", MsxMusicMachine::opener, programs::kssFile(programs::melody(programs::Voice::MSX_MUSIC, notes, 7))},
        {"SN76489", SegaMusicMachine::opener, shared::music::makeSgc({.frequencyHz = 523.25})},
        {"SN76489 VGM", VgmMachine::opener, shared::music::makeVgm({.frequencyHz = 660.0, .seconds = 3})},
    };
    constexpr std::size_t LENGTH = 3 * RATE;
    const auto renderIn = [](MusicMachine& machine, std::size_t block) {
        machine.reset(0);
        std::vector<std::int16_t> out(LENGTH);
        for (std::size_t done = 0; done < LENGTH; done += block) {
            machine.calculate(std::span(out).subspan(done, std::min(block, LENGTH - done)));
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MusicMachine> machine = c.opener(c.file, RATE);
        ASSERT_NE(machine, nullptr);
        const std::vector<std::int16_t> reference = renderIn(*machine, CHUNK);
        for (std::size_t block : {333, 1000, 1024, 2048}) {
            SCOPED_TRACE(block);
            const std::vector<std::int16_t> out = renderIn(*machine, block);
            std::size_t differing = 0;
            int largest = 0;
            for (std::size_t i = 0; i < LENGTH; ++i) {
                differing += out[i] != reference[i] ? 1 : 0;
                largest = std::max(largest, std::abs(out[i] - reference[i]));
            }
            EXPECT_EQ(differing, 0U) << "largest difference " << largest << " of " << LENGTH;
        }
    }
}

}  // namespace
}  // namespace orv::machines::msx
