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

std::vector<std::int16_t> play(KssPlayer* player, std::int64_t seconds, std::int32_t rate = RATE) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * rate * 2));
    for (std::size_t done = 0; done < out.size(); done += 2 * CHUNK) {
        const auto frames = static_cast<std::int32_t>(std::min<std::size_t>(CHUNK, (out.size() - done) / 2));
        kss_render(player, out.data() + done, frames);
    }
    return out;
}

// A VGM melody of `seconds` on one chip, a note every quarter of a second (so that writes fall all through the
// stream): the AY-3-8910's tone A with noise and tone B on the envelope, the SN76489's channel 0 with the noise, or
// the YM2413's channel 0 on the organ, the SCC's channel 0 on a saw wave, or the Y8950's channel 0 on a sine. Its
// first writes come at sample 0.
enum class VgmVoice { AY8910, SN76489, YM2413, SCC, Y8950 };
std::vector<std::uint8_t> vgmMelody(VgmVoice voice, std::uint32_t clockHz, int seconds) {
    shared::music::VgmStream stream;
    std::vector<std::uint8_t>& c = stream.commands;
    const auto ay = [&c](std::uint8_t reg, std::uint8_t value) { c.insert(c.end(), {0xA0, reg, value}); };
    const auto sn = [&c](std::uint8_t value) { c.insert(c.end(), {0x50, value}); };
    const auto fm = [&c](std::uint8_t reg, std::uint8_t value) { c.insert(c.end(), {0x51, reg, value}); };
    const auto scc = [&c](std::uint8_t port, std::uint8_t reg, std::uint8_t value) {
        c.insert(c.end(), {0xD2, port, reg, value});
    };
    switch (voice) {
        case VgmVoice::AY8910:
            ay(7, 0xB4);  // tones A and B, noise on A
            ay(6, 9);
            ay(8, 12);
            ay(9, 0x10);  // B on the envelope
            ay(11, 0x40);
            ay(13, 0x0E);
            break;
        case VgmVoice::SN76489:
            sn(0x90);  // channel 0 at full volume
            sn(0xE4);  // noise: white, the fastest shift
            sn(0xF6);
            break;
        case VgmVoice::YM2413:
            fm(0x30, 0x80);  // channel 0 on the organ, full volume
            break;
        case VgmVoice::SCC:
            for (std::uint8_t i = 0; i < 32; ++i) {
                scc(0, i, static_cast<std::uint8_t>(i * 8 - 128));  // a saw
            }
            scc(2, 0, 15);
            scc(3, 0, 0x01);
            break;
        case VgmVoice::Y8950:
            break;
    }
    const int notes = seconds * 4;
    for (int n = 0; n < notes; ++n) {
        const int step = n % 7;
        switch (voice) {
            case VgmVoice::AY8910:
                ay(0, static_cast<std::uint8_t>(100 + 13 * step));
                ay(2, static_cast<std::uint8_t>(200 - 11 * step));
                ay(3, 1);
                break;
            case VgmVoice::SN76489: {
                const int period = 180 + 17 * step;
                sn(static_cast<std::uint8_t>(0x80 | (period & 0x0F)));
                sn(static_cast<std::uint8_t>(period >> 4));
                break;
            }
            case VgmVoice::YM2413: {
                const int fnumber = 172 + 19 * step;
                fm(0x10, static_cast<std::uint8_t>(fnumber));
                fm(0x20, 0x00);  // key off, then on again
                fm(0x20, static_cast<std::uint8_t>(0x10 | 4 << 1 | fnumber >> 8));
                break;
            }
            case VgmVoice::SCC: {
                const int period = 250 + 23 * step;
                scc(1, 0, static_cast<std::uint8_t>(period));
                scc(1, 1, static_cast<std::uint8_t>(period >> 8));
                break;
            }
            case VgmVoice::Y8950: {
                const std::vector<std::uint8_t> tone = shared::music::y8950ToneCommands(300.0 + 37 * step);
                c.insert(c.end(), tone.begin(), tone.end());
                break;
            }
        }
        const std::uint16_t wait = 11025;
        c.insert(c.end(), {0x61, static_cast<std::uint8_t>(wait & 0xFF), static_cast<std::uint8_t>(wait >> 8)});
    }
    stream.totalSamples = static_cast<std::uint32_t>(notes) * 11025;
    shared::music::VgmOptions options{.version = 0x161};
    options.sn76489 = voice == VgmVoice::SN76489;
    options.sn76489ClockHz = voice == VgmVoice::SN76489 ? clockHz : 0;
    options.fmChip = voice == VgmVoice::YM2413 ? shared::music::VgmFmChip::YM2413 : shared::music::VgmFmChip::NONE;
    options.ym2413ClockHz = voice == VgmVoice::YM2413 ? clockHz : 0;
    options.ay8910 = voice == VgmVoice::AY8910;
    options.ay8910ClockHz = voice == VgmVoice::AY8910 ? clockHz : 0;
    options.k051649 = voice == VgmVoice::SCC;
    options.y8950 = voice == VgmVoice::Y8950;
    return shared::music::makeVgm(options, stream);
}

// The VGM melodies at the chips' usual clocks and at others (a PAL console's, or a few hertz off the MSX's).
struct VgmClockCase {
    const char* name;
    VgmVoice voice;
    std::uint32_t clockHz;
};
const std::vector<VgmClockCase> VGM_CLOCK_CASES{
    {"AY at the MSX's clock", VgmVoice::AY8910, 1789772},
    {"AY at 1,789,750 Hz", VgmVoice::AY8910, 1789750},
    {"AY at 2 MHz", VgmVoice::AY8910, 2000000},
    {"SN76489 at 3,579,545 Hz", VgmVoice::SN76489, 3579545},
    {"SN76489 at 3,579,540 Hz", VgmVoice::SN76489, 3579540},
    {"SN76489 on PAL", VgmVoice::SN76489, 3546893},
    {"YM2413 at 3,579,545 Hz", VgmVoice::YM2413, 3579545},
    {"YM2413 on PAL", VgmVoice::YM2413, 3546893},
};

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

// A seek into a VGM file, whatever its chips' clocks, gives what a straight run gives from there, sample for sample
// (from a snapshot, from the start, or onward from where the player stands), at this test's rate and the engine's.
TEST(MsxMachineSeekTest, AVgmSeekEqualsAStraightRunWhateverTheChipsClock) {
    for (const std::int32_t rate : {RATE, 48000}) {
        for (const VgmClockCase& c : VGM_CLOCK_CASES) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(rate) + " Hz");
            const std::vector<std::uint8_t> file = vgmMelody(c.voice, c.clockHz, 26);
            KssPlayerPtr player = machine_open(VgmMachine::opener, file.data(), file.size(), rate, "", nullptr, 0);
            ASSERT_NE(player, nullptr);
            ASSERT_EQ(kss_start(player.get(), 0), 1);
            const std::vector<std::int16_t> straight = play(player.get(), 25, rate);
            for (std::int64_t targetMs : {21'300, 3'700, 12'050}) {
                SCOPED_TRACE(targetMs);
                kss_seek(player.get(), targetMs);
                const std::vector<std::int16_t> after = play(player.get(), 3, rate);
                const auto from = straight.begin() + targetMs * rate / 1000 * 2;
                std::size_t differing = 0;
                for (std::size_t i = 0; i < after.size(); i += 2) {
                    const auto at = static_cast<std::ptrdiff_t>(i);
                    differing += after[i] != from[at] || after[i + 1] != from[at + 1] ? 1 : 0;
                }
                EXPECT_EQ(differing, 0U) << "frames off the straight run of " << after.size() / 2;
            }
        }
    }
}

// A song that ends (a YM2413 melody whose first writes come at sample 0, two seconds long, no loop): after a seek
// the rest, rendered in one call, equals the straight run rendered in the engine's chunks, up to and past the
// frame where the track ends.
TEST(MsxMachineSeekTest, AfterASeekASongThatEndsEndsOnTheSameFrame) {
    for (const std::int32_t rate : {RATE, 44100, 48000}) {
        SCOPED_TRACE(rate);
        const std::vector<std::uint8_t> file = vgmMelody(VgmVoice::YM2413, 3579545, 2);
        KssPlayerPtr player = machine_open(VgmMachine::opener, file.data(), file.size(), rate, "", nullptr, 0);
        ASSERT_NE(player, nullptr);
        ASSERT_EQ(kss_start(player.get(), 0), 1);
        const std::vector<std::int16_t> straight = play(player.get(), 3, rate);
        EXPECT_EQ(kss_ended(player.get()), 1);
        for (std::int64_t targetMs : {0, 300, 1000, 1500}) {
            SCOPED_TRACE(targetMs);
            kss_seek(player.get(), targetMs);
            const std::size_t from = static_cast<std::size_t>(targetMs * rate / 1000 * 2);
            std::vector<std::int16_t> after(straight.size() - from);
            kss_render(player.get(), after.data(), static_cast<std::int32_t>(after.size() / 2));
            EXPECT_TRUE(std::equal(after.begin(), after.end(), straight.begin() + static_cast<std::ptrdiff_t>(from)));
        }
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
    std::vector<Case> cases{
        {"PSG", MsxMusicMachine::opener, programs::kssFile(programs::melody(programs::Voice::PSG, notes, 7))},
        {"SCC", MsxMusicMachine::opener, programs::kssFile(programs::melody(programs::Voice::SCC, notes, 7))},
        {"PSG and SCC, busy", MsxMusicMachine::opener, programs::kssFile(programs::busyDriver())},
        {"FM", MsxMusicMachine::opener, programs::kssFile(programs::melody(programs::Voice::MSX_MUSIC, notes, 7))},
        {"SN76489", SegaMusicMachine::opener, shared::music::makeSgc({.frequencyHz = 523.25})},
        {"SN76489 VGM", VgmMachine::opener, shared::music::makeVgm({.frequencyHz = 660.0, .seconds = 3})},
    };
    for (const VgmClockCase& v : VGM_CLOCK_CASES) {
        cases.push_back({v.name, VgmMachine::opener, vgmMelody(v.voice, v.clockHz, 3)});
    }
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
