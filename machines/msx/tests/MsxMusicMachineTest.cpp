#include "machines/msx/MsxMusicMachine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "machines/chips/OutputLevel.hpp"
#include "machines/fixtures/FmTesting.hpp"
#include "machines/fixtures/KssPrograms.hpp"
#include "machines/msx/GmeKssMachine.hpp"
#include "shared/music/KssMaker.hpp"
#include "shared/music/NsfMaker.hpp"
#include "shared/music/PcmAnalysis.hpp"

namespace orv::machines::msx {
namespace {

using namespace orv::machines::z80;
using namespace orv::machines::chips;
using namespace orv::machines::driver;

using programs::kssFile;
using programs::Voice;
using shared::music::KssChips;
using shared::music::KssHeader;
using shared::music::makeKss;
using shared::music::measurePcm;

constexpr std::int32_t RATE = 48000;

std::vector<std::int16_t> render(MusicMachine& machine, std::size_t count) {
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
    double db = 0.0;                          // our mix against the reference's, before the output level
    std::int32_t level = level::MSX_PSG_SCC;  // the output level of the chips the file asks for
};

TEST(MsxMusicMachineTest, PlaysLikeTheReferenceEmulatorSecondBySecond) {
    const std::vector<double> scale{261.63, 329.63, 392.0, 523.25};
    const std::vector<Reference> cases{
        {"fixture PSG", makeKss({.frequencyHz = 440.0}), 0, 2},
        {"fixture KSSX PSG", makeKss({.frequencyHz = 1000.0, .header = KssHeader::KSSX, .songCount = 4}), 2, 2},
        // The reference has no FM chip; the PSG beside one plays at its own level all the same.
        {"fixture flagged for MSX-MUSIC", makeKss({.frequencyHz = 660.0, .chips = KssChips::PSG_AND_MSX_MUSIC}), 0, 2,
         0.0, level::MSX_FM},
        {"PSG melody", kssFile(programs::melody(Voice::PSG, scale, 60)), 0, 4},
        {"SCC melody", kssFile(programs::melody(Voice::SCC, scale, 60)), 0, 4},
        {"SCC tone, low", kssFile(programs::melody(Voice::SCC, {110.0}, 60)), 0, 2},
        {"8 KiB banks", kssFile(programs::bankTones(true, 4)), 9, 2},
        {"16 KiB banks", kssFile(programs::bankTones(false, 0)), 3, 2},
    };
    for (const Reference& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MsxMusicMachine> ours = openOurs(c.file);
        std::unique_ptr<MusicMachine> reference = GmeKssMachine::open(c.file, RATE);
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
            // Ours plays the sum at the output level of the file's chips, the reference at its own.
            EXPECT_NEAR(20 * std::log10(ma.rms / mb.rms), c.db + level::decibelsOf(c.level), 1.5)
                << ma.rms << " vs " << mb.rms;
        }
        EXPECT_FALSE(ours->stopped());
    }
}

TEST(MsxMusicMachineTest, NeitherFmChipIsReportedMissing) {
    for (const std::vector<std::uint8_t>& file :
         {makeKss({.chips = KssChips::MSX_MUSIC}), makeKss({.chips = KssChips::MSX_AUDIO}), makeKss({})}) {
        std::unique_ptr<MsxMusicMachine> machine = openOurs(file);
        ASSERT_NE(machine, nullptr);
        ::testing::internal::CaptureStdout();
        machine->reset(0);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    }
}

TEST(MsxMusicMachineTest, TheFmMakersToneSoundsOnItsChipAtPitch) {
    for (KssChips chips : {KssChips::MSX_MUSIC, KssChips::MSX_AUDIO}) {
        SCOPED_TRACE(static_cast<int>(chips));
        std::unique_ptr<MsxMusicMachine> machine = openOurs(makeKss({.frequencyHz = 587.33, .chips = chips}));
        machine->reset(0);
        const std::vector<std::int16_t> out = render(*machine, RATE);
        const auto measure = measurePcm(std::span(out).subspan(RATE / 10), 1, RATE);
        EXPECT_NEAR(measure.dominantHz, 587.33, 587.33 * 0.005);
        EXPECT_GT(measure.rms, 0.01);
    }
}

TEST(MsxMusicMachineTest, AnMsxMusicFilePlaysItsFmMelodyAtPitch) {
    const std::vector<double> notes{261.63, 329.63, 392.0, 523.25};
    const std::vector<std::uint8_t> file = kssFile(programs::melody(Voice::MSX_MUSIC, notes, 60));
    std::unique_ptr<MsxMusicMachine> machine = openOurs(file);
    ASSERT_NE(machine, nullptr);
    machine->reset(0);
    for (double hz : notes) {
        SCOPED_TRACE(hz);
        const std::vector<std::int16_t> second = render(*machine, RATE);
        const std::span<const std::int16_t> steady = std::span(second).subspan(RATE / 10, RATE * 8 / 10);
        EXPECT_NEAR(fmtesting::fundamentalHz(steady, RATE, hz), hz, hz * 0.005);
        EXPECT_GT(fmtesting::rms(steady), 300.0);
    }
    // The same file with its MSX-MUSIC flag cleared has no FM chip: silence.
    std::vector<std::uint8_t> unflagged = file;
    unflagged[15] = 0;
    std::unique_ptr<MsxMusicMachine> plain = openOurs(unflagged);
    plain->reset(0);
    EXPECT_LT(fmtesting::rms(render(*plain, RATE)), 1.0);
    EXPECT_LT(plain->stateSize(), machine->stateSize()) << "the FM chip's state is saved only when it is there";
}

// Every FM channel at full level with the PSG's three tones (and the SCC's five channels) on top reaches full scale
// in no frame (the output level and the limiter hold it), and the chips keep the MSX's balance: the FM tone stands to
// the PSG tone at the maker's FM sine against its PSG square (-5.26 dB) raised by the FM chips' share of the mix (4.5
// dB).
TEST(MsxMusicMachineTest, EveryChannelAtFullLevelClipsNoFrameAndTheChipsKeepTheirBalance) {
    for (const auto& [rhythm, scc] : {std::pair{false, false}, std::pair{true, false}, std::pair{true, true}}) {
        SCOPED_TRACE(testing::Message() << "rhythm " << rhythm << ", SCC " << scc);
        std::unique_ptr<MsxMusicMachine> machine = openOurs(kssFile(programs::everyChannelAtFullLevel(rhythm, scc)));
        machine->reset(0);
        const std::vector<std::int16_t> out = render(*machine, 2 * RATE);
        const auto clipped =
            std::count_if(out.begin(), out.end(), [](std::int16_t s) { return s == 32767 || s == -32768; });
        EXPECT_EQ(clipped, 0);
        EXPECT_GT(fmtesting::rms(out), 2000.0) << "the mix is still loud";
    }
    const auto levelDb = [](KssChips chips) {
        std::unique_ptr<MsxMusicMachine> machine = openOurs(makeKss({.frequencyHz = 440.0, .chips = chips}));
        machine->reset(0);
        const std::vector<std::int16_t> out = render(*machine, RATE);
        return 20 * std::log10(fmtesting::rms(std::span(out).subspan(RATE / 4)));
    };
    const double fm = levelDb(KssChips::MSX_MUSIC);
    const double psg = levelDb(KssChips::PSG_AND_MSX_MUSIC);
    EXPECT_NEAR(fm - psg, -5.26 + 4.5, 0.5);
}

// A driver that steps the volume every frame gives sub-bass steps; below 60 Hz their share of the sound matches the
// reference's band by band within 1 dB (its high-pass has a corner near 60 Hz; with the old corner near 8 Hz ours
// lay 3 to 14 dB over for the PSG). The PSG's square carries the volume steps' own low end. The SCC's sine carries
// some 30 dB less, set by where the wave stands at each volume step: one song's band swings by 12 dB with the
// wave's phase alone, and the two players start the wave at other phases (ours holds it while the period is below
// 9, as the chip does; the reference steps it at every clock). So the SCC's bands are summed over 16 songs, each
// starting the wave one step later against the frames.
TEST(MsxMusicMachineTest, TheLowEndOfSteppedVolumesMatchesTheReference) {
    constexpr int SECONDS = 4;
    static constexpr std::array<std::pair<int, int>, 4> BANDS{{{2, 15}, {15, 30}, {30, 45}, {45, 60}}};
    // Each band's energy against the render's whole level, so that the chips' levels do not count.
    const auto addBands = [](MusicMachine& machine, std::int32_t song, std::array<double, BANDS.size()>& sum) {
        machine.reset(song);
        const std::vector<std::int16_t> pcm = render(machine, SECONDS * RATE);
        const std::span<const std::int16_t> steady = std::span(pcm).subspan(RATE / 2);
        const double level = fmtesting::rms(steady);
        for (std::size_t b = 0; b < BANDS.size(); ++b) {
            sum[b] += fmtesting::bandEnergy(steady, RATE, BANDS[b].first, BANDS[b].second) / (level * level);
        }
    };
    for (const auto& [voice, songs] : {std::pair{Voice::PSG, 1}, std::pair{Voice::SCC, 16}}) {
        SCOPED_TRACE(static_cast<int>(voice));
        const std::vector<std::uint8_t> file = kssFile(programs::steppedVolume(voice));
        std::unique_ptr<MsxMusicMachine> ours = openOurs(file);
        std::unique_ptr<MusicMachine> reference = GmeKssMachine::open(file, RATE);
        ASSERT_NE(reference, nullptr);
        std::array<double, BANDS.size()> a{};
        std::array<double, BANDS.size()> b{};
        for (std::int32_t song = 0; song < songs; ++song) {
            addBands(*ours, song, a);
            addBands(*reference, song, b);
        }
        for (std::size_t k = 0; k < BANDS.size(); ++k) {
            SCOPED_TRACE(testing::Message() << BANDS[k].first << "-" << BANDS[k].second << " Hz");
            EXPECT_NEAR(10 * std::log10(a[k] / b[k]), 0.0, 1.0);
        }
    }
}

// A KSSX file's volumes scale each chip by 2^(volume / 16): 16 steps are 6.02 dB. The level of a chip the
// music does not use changes nothing; a file without the extra header plays as made.
TEST(MsxMusicMachineTest, KssxVolumesSetEachChipsLevelInTheMix) {
    const auto levelDb = [](programs::KssFileLayout layout) {
        std::unique_ptr<MsxMusicMachine> machine = openOurs(kssFile(layout));
        machine->reset(0);
        const std::vector<std::int16_t> out = render(*machine, 2 * RATE);
        return 20 * std::log10(fmtesting::rms(std::span(out).subspan(RATE / 2)));
    };
    struct Case {
        const char* name;
        Voice voice;
        std::array<std::int8_t, 4> volumes;
        double db;
    };
    const std::vector<Case> cases{
        {"PSG +8: 3 dB louder", Voice::PSG, {8, 0, 0, 0}, 3.01},
        {"PSG -32: a quarter", Voice::PSG, {-32, 0, 0, 0}, -12.04},
        {"SCC -16: half", Voice::SCC, {0, -16, 0, 0}, -6.02},
        {"SCC +4", Voice::SCC, {0, 4, 0, 0}, 1.51},
        {"MSX-MUSIC -24", Voice::MSX_MUSIC, {0, 0, -24, 0}, -9.03},
        {"the other chips' volumes leave the PSG alone", Voice::PSG, {0, -64, 40, -128}, 0.0},
        {"the other chips' volumes leave the SCC alone", Voice::SCC, {-128, 0, 16, 16}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        programs::KssFileLayout made = programs::melody(c.voice, {300.0, 400.0}, 30);
        made.kssx = true;
        const double plain = levelDb(made);
        made.volumes = c.volumes;
        EXPECT_NEAR(levelDb(made) - plain, c.db, 0.05);
    }
    // A KSSX header that says it has no extra header: the bytes at 0x1C-0x1F are the driver's (here the PSG
    // volume write 3E 0F D3 A1), not volumes.
    std::vector<std::uint8_t> file = kssFile(programs::melody(Voice::PSG, {300.0, 400.0}, 30));
    std::unique_ptr<MsxMusicMachine> kscc = openOurs(file);
    file[2] = 'S';
    file[3] = 'X';
    ASSERT_EQ(file[0x0E], 0);
    std::unique_ptr<MsxMusicMachine> bare = openOurs(file);
    kscc->reset(0);
    bare->reset(0);
    EXPECT_EQ(render(*bare, RATE), render(*kscc, RATE));
}

TEST(MsxMusicMachineTest, RefusesWhatItCannotPlayWithTheReason) {
    const std::vector<std::uint8_t> good = kssFile(programs::melody(Voice::PSG, {440.0}, 60));
    auto patched = [&good](std::size_t at, std::vector<std::uint8_t> bytes) {
        std::vector<std::uint8_t> file = good;
        std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
        return file;
    };
    std::vector<std::uint8_t> kssx = kssFile({.kssx = true, .code = {0xC9}});
    kssx.resize(20);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        std::int32_t rate;
        const char* why;
    };
    const std::vector<Case> cases{
        {"a header of 8 bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 8), RATE,
         "The MSX music file's header is cut short"},
        {"a KSSX extra header cut short", kssx, RATE, "The MSX music file's header is cut short"},
        {"an NSF file", shared::music::makeNsf({}), RATE, "Not an MSX music file"},
        {"Sega's chip", patched(0x0F, {0x02}), RATE, "A KSS file for Sega's sound chip, not the MSX's"},
        {"load address + length past 64 KiB", patched(0x04, {0xF0, 0xFF}), RATE,
         "The MSX music file loads past the end of the MSX's memory"},
        {"initial data past the end of the file", patched(0x06, {0x00, 0x10}), RATE, "The MSX music file is cut short"},
        {"bank numbers past 255", patched(0x0C, {200, 100}), RATE, "The MSX music file numbers its banks past 255"},
        {"an init address in empty memory", patched(0x08, {0x00, 0x10}), RATE,
         "The MSX music file starts its music where it has no code"},
        {"a rate below 1000 Hz", good, 999, "The MSX machine cannot play at this sample rate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_EQ(MsxMusicMachine::open(c.file, c.rate, why), nullptr);
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(MsxMusicMachine::opener(c.file, c.rate), nullptr);
    }
    std::string why;
    EXPECT_NE(MsxMusicMachine::open(good, RATE, why), nullptr);
}

TEST(MsxMusicMachineTest, StopsADriverThatHaltsOrNeverReturns) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        double stopsBySeconds;
        double notBeforeSeconds;
    };
    const std::vector<Case> cases{
        {"init loops forever: stopped after two seconds of machine time", kssFile(programs::neverReturns()), 2.1, 1.9},
        {"play halts with interrupts off", kssFile(programs::haltsWithInterruptsOff()), 0.1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MsxMusicMachine> machine = openOurs(c.file);
        ASSERT_NE(machine, nullptr);
        machine->reset(0);
        double stoppedAt = -1;
        for (int chunk = 0; chunk < 300 && stoppedAt < 0; ++chunk) {
            render(*machine, RATE / 100);
            if (machine->stopped()) {
                stoppedAt = (chunk + 1) / 100.0;
            }
        }
        EXPECT_GT(stoppedAt, c.notBeforeSeconds);
        EXPECT_LE(stoppedAt, c.stopsBySeconds);
        render(*machine, RATE);  // a stopped machine still renders
        machine->reset(0);
        EXPECT_FALSE(machine->stopped()) << "a reset starts the song again";
    }
}

TEST(MsxMusicMachineTest, EachSongPlaysTheToneOfItsBankAndABankPastTheFileIsEmpty) {
    for (bool eightKiB : {true, false}) {
        SCOPED_TRACE(eightKiB ? "8 KiB banks" : "16 KiB banks");
        const std::vector<std::uint8_t> file = kssFile(programs::bankTones(eightKiB, 4));
        std::unique_ptr<MsxMusicMachine> machine = openOurs(file);
        ASSERT_NE(machine, nullptr);
        for (int song = 0; song < 17; ++song) {
            SCOPED_TRACE(song);
            machine->reset(song);
            render(*machine, RATE / 10);
            const std::vector<std::int16_t> out = render(*machine, RATE / 2);
            // Song 16 selects bank 20 of a file with banks 4..19: the empty bank reads 0xFF, period 0x0FFF (27 Hz,
            // under the high-pass's corner: its period, not its crossings, tells the pitch).
            const double hz = song < 16 ? programs::bankHz(song) : MsxMusicMachine::CPU_HZ / 2.0 / (16 * 4095);
            EXPECT_NEAR(fmtesting::fundamentalHz(out, RATE, hz), hz, hz * 0.005);
        }
    }
}

TEST(MsxMusicMachineTest, TheMapperShowsBanksRamAndTheEmptyBank) {
    const std::vector<std::uint8_t> file = kssFile(programs::bankTones(true, 4));
    std::string why;
    const std::optional<msx::KssHeader> header = msx::KssHeader::read(file, why);
    ASSERT_TRUE(header);
    KssMapper mapper(*header, file);
    mapper.reset();
    EXPECT_EQ(mapper.read(0x0093), 0xC3) << "the BIOS jump to WRTPSG";
    mapper.write(0x8000, 0x42);
    EXPECT_EQ(mapper.read(0x8000), 0x42) << "before any selection the window shows RAM";
    const std::uint16_t period5 = programs::periodFor(Voice::PSG, programs::bankHz(5));
    struct Case {
        std::uint16_t selectAt;
        std::uint8_t bank;
        std::uint16_t readAt;
        int expected;
    };
    for (const Case& c :
         {Case{0x9000, 9, 0x8000, period5 & 0xFF}, Case{0xB000, 9, 0xA000, period5 & 0xFF},
          Case{0x9000, 3, 0x8000, 0xFF}, Case{0x9000, 20, 0x8000, 0xFF}, Case{0xB000, 255, 0xBFFF, 0xFF}}) {
        SCOPED_TRACE(c.bank);
        mapper.write(c.selectAt, c.bank);
        EXPECT_EQ(mapper.read(c.readAt), c.expected);
    }
    mapper.write(0x9000, 9);
    mapper.write(0x8000, 0x00);
    EXPECT_EQ(mapper.read(0x8000), period5 & 0xFF) << "a ROM bank ignores writes";
    EXPECT_EQ(mapper.read(0x4000), file[16]) << "the initial data is loaded";

    // The CPU writes straight into RAM outside the bank window; the window's writes (bank registers, the SCC)
    // always take the way through the machine.
    for (std::size_t page = 0; page < 8; ++page) {
        SCOPED_TRACE(page);
        std::uint8_t* const direct = mapper.writePages()[page];
        if (page == 4 || page == 5) {
            EXPECT_EQ(direct, nullptr);
            continue;
        }
        ASSERT_NE(direct, nullptr);
        const auto address = static_cast<std::uint16_t>(page * KssMapper::RAM_BANK_SIZE + 0x123);
        direct[0x123] = 0x5A;
        EXPECT_EQ(mapper.read(address), 0x5A);
    }
}

// A state taken at `at` seconds, with the machine and a twin left there.
struct SavedRun {
    std::unique_ptr<MsxMusicMachine> machine;
    std::unique_ptr<MsxMusicMachine> twin;
    std::vector<std::uint8_t> state;
};

SavedRun runAndSave(const std::vector<std::uint8_t>& file, double at) {
    SavedRun run{openOurs(file), openOurs(file), {}};
    run.machine->reset(0);
    run.twin->reset(0);
    render(*run.machine, static_cast<std::size_t>(at * RATE));
    render(*run.twin, static_cast<std::size_t>(at * RATE));
    run.state.resize(static_cast<std::size_t>(run.machine->stateSize()));
    run.machine->saveState(run.state);
    return run;
}

TEST(MsxMusicMachineTest, ALoadedStateGoesOnSampleForSample) {
    for (Voice voice : {Voice::PSG, Voice::SCC, Voice::SCC_PLUS, Voice::MSX_MUSIC}) {
        SCOPED_TRACE(static_cast<int>(voice));
        const std::vector<std::uint8_t> file = kssFile(programs::melody(voice, {300, 400, 500, 600, 700}, 7));
        SavedRun run = runAndSave(file, 1.3);
        const std::vector<std::int16_t> first = render(*run.machine, 10 * RATE);
        run.machine->loadState(run.state);
        EXPECT_EQ(render(*run.machine, 10 * RATE), first);
        EXPECT_GT(measurePcm(first, 1, RATE).rms, 0.01);
    }
}

TEST(MsxMusicMachineTest, TheStateSizeIsFixedForAFile) {
    const std::vector<std::uint8_t> file = kssFile(programs::melody(Voice::SCC, {300, 400}, 7));
    std::unique_ptr<MsxMusicMachine> machine = openOurs(file);
    const std::int32_t size = machine->stateSize();
    EXPECT_GT(size, 0x10000) << "the RAM is in it";
    machine->reset(3);
    render(*machine, RATE);
    EXPECT_EQ(machine->stateSize(), size);
    EXPECT_EQ(openOurs(kssFile(programs::bankTones(false, 0)))->stateSize(), size)
        << "the file's own banks are not saved";
}

TEST(MsxMusicMachineTest, AShortOrForeignBlockRestoresOnlyWhatItCovers) {
    const std::vector<std::uint8_t> file = kssFile(programs::melody(Voice::SCC, {300, 400, 500, 600, 700}, 7));
    const std::vector<std::uint8_t> other = kssFile(programs::melody(Voice::PSG, {300, 400, 500, 600, 700}, 7));
    const std::size_t full = runAndSave(file, 1.0).state.size();
    struct Case {
        const char* name;
        std::size_t length;   // of the saved block
        bool foreign;         // saved by a machine on another file
        const char* outcome;  // "unchanged": plays on as if nothing was loaded; "restored": as the full state
    };
    const std::vector<Case> cases{
        {"empty block", 0, false, "unchanged"},
        {"cut inside the header", 10, false, "unchanged"},
        {"a block of another file", full, true, "unchanged"},
        {"the whole block", full, false, "restored"},
        {"cut inside the last RAM bank, which holds nothing that changes", full - 1, false, "restored"},
        {"cut after the chips", full / 4, false, "partly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SavedRun run = runAndSave(file, 1.0);
        const std::vector<std::int16_t> expected = render(*run.machine, 3 * RATE);
        render(*run.twin, 2 * RATE);  // the twin is now one second ahead of the saved state
        std::vector<std::uint8_t> block = c.foreign ? runAndSave(other, 1.0).state : run.state;
        block.resize(c.length);
        SavedRun reference = runAndSave(file, 3.0);
        run.twin->loadState(block);
        const std::vector<std::int16_t> after = render(*run.twin, 3 * RATE);
        const std::string outcome = c.outcome;
        if (outcome == "unchanged") {
            EXPECT_EQ(after, render(*reference.machine, 3 * RATE));
        } else if (outcome == "restored") {
            EXPECT_EQ(after, expected);
        } else {
            EXPECT_GT(measurePcm(after, 1, RATE).rms, 0.01);
        }
    }
}

// The samples each of the MSX's chips gives on the test makers' files, recorded before its speed work: a change to
// how fast the machine runs keeps every sample. Two seconds in calls of 1,000 frames. (Recorded again when the FM
// chips took their share of the mix and the limiter came: the FM files, and the busy driver, whose PSG and SCC
// together clipped; and again, every file, when the mix took the MSX's output level; and the files without an FM
// chip when their level came apart from the FM mix's, and when it rose to game-music-emu's for them.)
TEST(MsxMusicMachineTest, EachChipGivesTheSamplesItGaveBefore) {
    const std::vector<double> scale{261.63, 329.63, 392.0, 523.25};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        std::uint64_t checksum;
    };
    const std::vector<Case> cases{
        {"PSG tone", makeKss({.frequencyHz = 440.0}), 7442468335425636102ULL},
        {"PSG melody", kssFile(programs::melody(Voice::PSG, scale, 7)), 15141873464764161431ULL},
        {"SCC melody", kssFile(programs::melody(Voice::SCC, scale, 7)), 2363183614133047904ULL},
        {"SCC-I melody", kssFile(programs::melody(Voice::SCC_PLUS, scale, 7)), 2363183614133047904ULL},
        {"PSG, SCC and CPU busy", kssFile(programs::busyDriver()), 9798017584906102140ULL},
        {"YM2413 melody", kssFile(programs::melody(Voice::MSX_MUSIC, scale, 7)), 14545893231516215889ULL},
        {"YM2413 tone", makeKss({.frequencyHz = 440.0, .chips = KssChips::MSX_MUSIC}), 1000396823127860573ULL},
        {"every channel at full level", kssFile(programs::everyChannelAtFullLevel(true, true)), 7238426666130460929ULL},
        {"Y8950 tone", makeKss({.frequencyHz = 440.0, .chips = KssChips::MSX_AUDIO}), 1000396823127860573ULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MsxMusicMachine> machine = openOurs(c.file);
        machine->reset(0);
        std::vector<std::int16_t> out(2 * RATE);
        for (std::size_t done = 0; done < out.size(); done += 1000) {
            machine->calculate(std::span(out).subspan(done, std::min<std::size_t>(1000, out.size() - done)));
        }
        EXPECT_GT(fmtesting::rms(out), 100.0);
        EXPECT_EQ(fingerprintOf({reinterpret_cast<const std::uint8_t*>(out.data()), 2 * out.size()}), c.checksum);
    }
}

}  // namespace
}  // namespace orv::machines::msx
