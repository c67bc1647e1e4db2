#include "playback/native/GsfPlayer.hpp"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/bytes/LittleEndian.hpp"
#include "playback/api/SourceBundle.hpp"
#include "playback/native/GsfPlayerProbes.hpp"
#include "shared/music/ByteWriter.hpp"
#include "shared/music/Deflate.hpp"
#include "shared/music/GsfMaker.hpp"
#include "shared/music/PcmAnalysis.hpp"

namespace orv::playback::native {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace music = orv::shared::music;

constexpr std::int32_t RATE = 48000;

struct Opened {
    GsfPlayerPtr player;
    std::string error;
};

Opened open(const Bytes& bytes, std::int32_t rate = RATE) {
    char error[256];
    GsfPlayerPtr player = gsf_open(bytes.data(), bytes.size(), rate, error, sizeof error);
    return {std::move(player), error};
}

GsfPlayerPtr openOrFail(const Bytes& bytes, std::int32_t rate = RATE) {
    Opened opened = open(bytes, rate);
    EXPECT_NE(opened.player, nullptr) << opened.error;
    return std::move(opened.player);
}

Bytes bundle(const Bytes& song, const api::SourceBundle::Companions& companions) {
    return api::SourceBundle::complete(song, companions);
}

std::vector<std::int16_t> render(GsfPlayer* player, std::int32_t frames) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
    gsf_render(player, out.data(), frames);
    return out;
}

double pitchOf(GsfPlayer* player, std::int32_t rate = RATE) {
    const std::vector<std::int16_t> pcm = render(player, rate / 2);
    return music::measurePcm(pcm, 2, rate).dominantHz;
}

// A PSF file of version 0x22 whose program section is `entry`, `offset`, the code size and `code`, with
// `tags` after the "[TAG]" marker (none when empty). `declaredSize` overrides the code size in the section.
Bytes psf(std::uint32_t entry, std::uint32_t offset, const Bytes& code, const std::string& tags = "",
          std::optional<std::uint32_t> declaredSize = std::nullopt) {
    music::detail::ByteWriter section;
    section.le32(entry);
    section.le32(offset);
    section.le32(declaredSize.value_or(static_cast<std::uint32_t>(code.size())));
    section.append(code);
    const Bytes compressed = music::detail::zlibCompress(section.take());
    music::detail::ByteWriter file;
    file.ascii("PSF");
    file.u8(0x22);
    file.le32(0);
    file.le32(static_cast<std::uint32_t>(compressed.size()));
    file.le32(music::detail::crc32Of(compressed));
    file.append(compressed);
    if (!tags.empty()) {
        file.ascii("[TAG]");
        file.ascii(tags);
    }
    return file.take();
}

// A cartridge program that spins at its entry without ever switching the sound on.
Bytes silentSong() {
    return psf(0x08000000, 0x08000000, {0xFE, 0xFF, 0xFF, 0xEA});
}

// A cartridge program that plays through direct sound: DMA 1 feeds FIFO A, at 32,768 Hz by timer 0, from the
// cartridge and the open bus past its end (a loud, ever-changing wave), as most real songs sound.
Bytes directSoundSong() {
    const std::vector<std::uint32_t> words = {
        0xE3A00301,  // mov r0, #0x04000000
        0xE3A01080,  // mov r1, #0x80
        0xE5801084,  // str r1, [r0, #0x84]    SOUNDCNT_X: sound on
        0xE59F1024,  // ldr r1, =0x0B04
        0xE1C018B2,  // strh r1, [r0, #0x82]   SOUNDCNT_H: sound A at full volume, both sides, timer 0, FIFO reset
        0xE3A01302,  // mov r1, #0x08000000
        0xE58010BC,  // str r1, [r0, #0xBC]    DMA 1 source
        0xE59F1018,  // ldr r1, =0x040000A0
        0xE58010C0,  // str r1, [r0, #0xC0]    DMA 1 destination: FIFO A
        0xE59F1014,  // ldr r1, =0xB6400000
        0xE58010C4,  // str r1, [r0, #0xC4]    DMA 1 on, at FIFO requests, 32-bit, repeat, fixed destination
        0xE59F1010,  // ldr r1, =0x0080FE00
        0xE5801100,  // str r1, [r0, #0x100]   timer 0: reload 0xFE00, on
        0xEAFFFFFE,  // b .
        0x00000B04, 0x040000A0, 0xB6400000, 0x0080FE00,
    };
    Bytes code;
    for (const std::uint32_t word : words) {
        for (int i = 0; i < 4; ++i) {
            code.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
        }
    }
    return psf(0x08000000, 0x08000000, code);
}

Bytes chainBundle(const std::vector<music::GsfFile>& files) {
    api::SourceBundle::Companions companions;
    for (std::size_t i = 1; i < files.size(); ++i) {
        companions.emplace_back(files[i].name, files[i].bytes);
    }
    return bundle(files[0].bytes, companions);
}

TEST(GsfPlayerTest, PlaysTheMadeSongsAtTheirPitch) {
    struct Case {
        std::string name;
        Bytes bytes;
        double hz;
    };
    const std::vector<Case> cases = {
        {"whole song", music::makeGsf({.frequencyHz = 440.0}), 440.0},
        {"overlay on its library",
         chainBundle(music::makeGsfChain({.frequencyHz = 660.0, .libraryFrequencyHz = 220.0})), 660.0},
        {"library on its own", music::makeGsfLib({.frequencyHz = 220.0}), 220.0},
        {"eight levels of libraries",
         chainBundle(music::makeGsfChain({.frequencyHz = 550.0, .libraryFrequencyHz = 220.0, .depth = 8})), 550.0},
        {"library named in other letter case",
         bundle(music::makeMiniGsf({.frequencyHz = 330.0, .library = "Foo.gsflib"}),
                {{"foo.gsflib2", music::makeGsfLib({.frequencyHz = 880.0})},
                 {"foo.GSFLIB", music::makeGsfLib({.frequencyHz = 220.0})}}),
         330.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GsfPlayerPtr player = openOrFail(c.bytes);
        ASSERT_NE(player, nullptr);
        EXPECT_NEAR(pitchOf(player.get()), c.hz, c.hz * 0.01);
        EXPECT_EQ(gsf_position_ms(player.get()), 500);
    }
}

// The tone program of the music makers, taken out of its file: it only uses relative addresses, so it runs
// as well from work RAM.
Bytes toneCode() {
    const Bytes song = music::makeGsf({.frequencyHz = 440.0});
    const std::uint32_t packed = platform::bytes::le32(song, 8);
    Bytes section(4096);
    uLongf produced = static_cast<uLongf>(section.size());
    EXPECT_EQ(uncompress(section.data(), &produced, song.data() + 16, packed), Z_OK);
    return Bytes(section.begin() + 12, section.begin() + static_cast<std::ptrdiff_t>(produced));
}

TEST(GsfPlayerTest, PlaysAMultibootProgramFromWorkRam) {
    GsfPlayerPtr player = openOrFail(psf(0x02000000, 0x02000000, toneCode()));
    ASSERT_NE(player, nullptr);
    EXPECT_NEAR(pitchOf(player.get()), 440.0, 4.4);
}

TEST(GsfPlayerTest, PlayersOnSeveralThreadsAtOnce) {
    const Bytes song = music::makeGsf({.frequencyHz = 440.0});
    std::vector<double> pitches(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < pitches.size(); ++i) {
        threads.emplace_back([&song, &pitches, i] {
            GsfPlayerPtr player = gsf_open(song.data(), song.size(), RATE, nullptr, 0);
            pitches[i] = player ? pitchOf(player.get()) : 0.0;
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (double pitch : pitches) {
        EXPECT_NEAR(pitch, 440.0, 4.4);
    }
}

TEST(GsfPlayerTest, NumberedLibrariesLoadAfterTheSongUpToTheFirstGap) {
    const Bytes base = music::makeGsfLib({.frequencyHz = 220.0});
    const Bytes over = music::makeGsfLib({.frequencyHz = 880.0});
    struct Case {
        std::string extraKey;
        double hz;
    };
    // A whole program named by _lib2 overwrites the song's overlay; one named by _lib3 after a gap never loads.
    for (const Case& c : std::vector<Case>{{"_lib2", 880.0}, {"_lib3", 660.0}}) {
        SCOPED_TRACE(c.extraKey);
        const Bytes song = music::makeMiniGsf(
            {.frequencyHz = 660.0, .library = "base.gsflib", .tags = {.extra = {{c.extraKey, "over.gsflib"}}}});
        GsfPlayerPtr player = openOrFail(bundle(song, {{"base.gsflib", base}, {"over.gsflib", over}}));
        ASSERT_NE(player, nullptr);
        EXPECT_NEAR(pitchOf(player.get()), c.hz, c.hz * 0.01);
    }
}

Bytes bundleOfEntries(int count) {
    api::SourceBundle::Companions companions;
    for (int i = 1; i < count; ++i) {
        companions.emplace_back("lib" + std::to_string(i), Bytes{});
    }
    return bundle(music::makeGsf({}), companions);
}

TEST(GsfPlayerTest, RefusesWhatItCannotPlayWithOneSentence) {
    const Bytes song = music::makeGsf({});
    Bytes truncatedBundle = bundle(song, {{"a.gsflib", music::makeGsfLib({})}});
    truncatedBundle.pop_back();
    Bytes headerOnly = song;
    headerOnly.resize(20);
    Bytes cycleA = music::makeMiniGsf({.library = "b.gsflib"});
    Bytes cycleB = music::makeMiniGsf({.library = "a.gsflib"});
    const Bytes cartridgeCode(64, 0);
    const std::string longName(100, 'x');
    struct Case {
        std::string name;
        Bytes bytes;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"bundle of its header alone", {'F', 'T', 'S', 'B', 1}, "A song's files are cut short"},
        {"bundle with a 17th entry", bundleOfEntries(17), "A song's files are cut short"},
        {"bundle whose last entry claims more", truncatedBundle, "A song's files are cut short"},
        {"no PSF", Bytes(32, 'x'), "Not a Game Boy Advance music file"},
        {"PSF of another version",
         [] {
             Bytes b(16, 0);
             b[0] = 'P';
             b[1] = 'S';
             b[2] = 'F';
             b[3] = 1;
             return b;
         }(),
         "Not a Game Boy Advance music file"},
        {"sizes past the end", headerOnly, "A GSF file is cut short"},
        {"missing library", music::makeMiniGsf({.library = "test.gsflib"}),
         "The library this song is played with is missing: test.gsflib"},
        {"library differing in length",
         bundle(music::makeMiniGsf({.library = "foo.gsflib"}), {{"foo.gsflib2", music::makeGsfLib({})}}),
         "The library this song is played with is missing: foo.gsflib"},
        {"missing library with a long name", music::makeMiniGsf({.library = longName}),
         "The library this song is played with is missing: " + std::string(80, 'x')},
        {"chain nine levels deep", chainBundle(music::makeGsfChain({.depth = 9})),
         "A GSF song's libraries name each other without end"},
        {"libraries naming each other", bundle(cycleA, {{"b.gsflib", cycleB}, {"a.gsflib", cycleA}}),
         "A GSF song's libraries name each other without end"},
        {"multiboot song over a cartridge library",
         bundle(psf(0x02000000, 0x02000000, {0, 0, 0, 0}, "_lib=cart.gsflib\n"),
                {{"cart.gsflib", psf(0x08000000, 0x08000000, cartridgeCode)}}),
         "A GSF song and its library are for different places in memory"},
        {"program that is no zlib stream",
         [&] {
             Bytes b = song;
             b[16] ^= 0xFF;
             b[17] ^= 0xFF;
             return b;
         }(),
         "A GSF file's program does not unpack"},
        {"program past the cartridge", psf(0x08000000, 0x09FFFFFC, {1, 2, 3, 4, 5, 6, 7, 8}),
         "A GSF file's program is larger than a cartridge"},
        {"multiboot program past work RAM", psf(0x02000000, 0x02040000, {1}),
         "A GSF file's program is larger than a cartridge"},
        {"program shorter than it says", psf(0x08000000, 0x08000000, {1, 2, 3, 4}, "", 64),
         "A GSF file's program is shorter than it says"},
        {"song without a program",
         [] {
             music::detail::ByteWriter b;
             b.ascii("PSF");
             b.u8(0x22);
             b.zeros(12);
             return b.take();
         }(),
         "A GSF song with no program in it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Opened opened = open(c.bytes);
        EXPECT_EQ(opened.player, nullptr);
        EXPECT_EQ(opened.error, c.error);
    }
    // Sixteen entries are as many as a bundle may hold.
    EXPECT_NE(open(bundleOfEntries(16)).player, nullptr);
}

TEST(GsfPlayerTest, NothingToPlayAndABoundedErrorBuffer) {
    char error[256] = "old";
    EXPECT_EQ(gsf_open(nullptr, 10, RATE, error, sizeof error), nullptr);
    EXPECT_STREQ(error, "Nothing to play");
    const Bytes song = music::makeGsf({});
    EXPECT_EQ(gsf_open(song.data(), song.size(), 0, error, sizeof error), nullptr);
    EXPECT_STREQ(error, "Nothing to play");
    char small[8];
    EXPECT_EQ(gsf_open(nullptr, 0, RATE, small, sizeof small), nullptr);
    EXPECT_STREQ(small, "Nothing");
    EXPECT_EQ(gsf_open(nullptr, 0, RATE, nullptr, 0), nullptr);
    GsfPlayerPtr player = gsf_open(song.data(), song.size(), RATE, error, sizeof error);
    EXPECT_NE(player, nullptr);
    EXPECT_STREQ(error, "");
}

TEST(GsfPlayerTest, TagValuesFollowTheLineRules) {
    struct Case {
        std::string area;
        std::string key;
        std::optional<std::string> value;
    };
    const std::vector<Case> cases = {
        {"[TAG]volume=2", "volume", "2"},
        {"[TAG]\t  VOLUME \t=  1.5 \t\r\nx=1", "volume", "1.5"},
        {"[TAG]_lib2=b.gsflib\n_lib=a.gsflib\n", "_lib", "a.gsflib"},
        {"[TAG]_lib2=b.gsflib\n", "_lib", std::nullopt},
        {"[TAG]volume=\nvolume=3", "volume", std::nullopt},
        {"[TAG]volume", "volume", std::nullopt},
        {"[tag]volume=2", "volume", std::nullopt},
        {"[TAG]", "volume", std::nullopt},
        {"[TAG]a=1\nvolume=4\nvolume=5", "volume", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        const std::optional<std::string_view> value = gsf_tag_value(c.area, c.key);
        EXPECT_EQ(value ? std::optional<std::string>(*value) : std::nullopt, c.value);
    }
}

TEST(GsfPlayerTest, VolumeTable) {
    struct Case {
        std::string value;
        std::int32_t gain;
    };
    const std::vector<Case> cases = {
        {"1", 256},    {"1.5", 384},   {"0.5", 128},      {"5.", 1280},        {".5", 128},   {"0", 16},
        {"100", 4096}, {"-1", 256},    {"1.0dB", 256},    {"2.0", 512},        {"0.001", 16}, {"10000", 256},
        {".", 256},    {"1000", 4096}, {"1.000009", 256}, {"0.123456789", 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(gsf_volume_gain(c.value), c.gain);
    }
}

TEST(GsfPlayerTest, TheSongsVolumeTagScalesItsSamples) {
    GsfPlayerPtr unity = openOrFail(music::makeGsf({}));
    // Spaces around the value, and a library's own volume tag counts for nothing.
    GsfPlayerPtr loud = openOrFail(music::makeGsf({.tags = {.extra = {{"volume", "  2.0  "}}}}));
    GsfPlayerPtr quiet = openOrFail(music::makeGsf({.tags = {.volume = "0.5"}}));
    ASSERT_TRUE(unity && loud && quiet);
    EXPECT_EQ(gsf_gain(unity.get()), 256);
    EXPECT_EQ(gsf_gain(loud.get()), 512);
    EXPECT_EQ(gsf_gain(quiet.get()), 128);
    const auto plain = render(unity.get(), 4800);
    const auto doubled = render(loud.get(), 4800);
    const auto halved = render(quiet.get(), 4800);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        ASSERT_EQ(doubled[i], std::clamp(plain[i] * 2, -32768, 32767)) << i;
        ASSERT_EQ(halved[i], plain[i] * 128 / 256) << i;
    }
    GsfPlayerPtr viaLibrary = openOrFail(
        bundle(music::makeMiniGsf({.library = "v.gsflib"}), {{"v.gsflib", music::makeGsf({.tags = {.volume = "3"}})}}));
    EXPECT_EQ(gsf_gain(viaLibrary.get()), 256);
}

bool allZero(std::span<const std::int16_t> samples) {
    return std::all_of(samples.begin(), samples.end(), [](std::int16_t s) { return s == 0; });
}

TEST(GsfPlayerTest, AFadeOfNothingSilencesTheNextFrame) {
    GsfPlayerPtr player = openOrFail(music::makeGsf({}));
    ASSERT_NE(player, nullptr);
    render(player.get(), 960);
    gsf_set_fade(player.get(), 0, 0);
    EXPECT_EQ(gsf_ended(player.get()), 0);
    EXPECT_TRUE(allZero(render(player.get(), 960)));
    EXPECT_NE(gsf_ended(player.get()), 0);
    const std::int64_t position = gsf_position_ms(player.get());
    render(player.get(), 960);
    EXPECT_EQ(gsf_position_ms(player.get()), position);  // an ended player does not move
    gsf_set_fade(player.get(), 100000, 1000);            // ends after the position: playing again
    EXPECT_EQ(gsf_ended(player.get()), 0);
    EXPECT_FALSE(allZero(render(player.get(), 960)));
    gsf_set_fade(player.get(), 0, 0);
    render(player.get(), 10);
    gsf_restart(player.get());  // restart drops the fade
    EXPECT_EQ(gsf_ended(player.get()), 0);
    EXPECT_FALSE(allZero(render(player.get(), 4800)));
}

TEST(GsfPlayerTest, AFadeScalesLinearlyAndIsSilentAtItsEnd) {
    // 60 s + 10 s at 48000 Hz: the fade runs from frame 2,880,000 to silence at frame 3,360,000.
    GsfPlayerPtr faded = openOrFail(music::makeGsf({}));
    GsfPlayerPtr plain = openOrFail(music::makeGsf({}));
    ASSERT_TRUE(faded && plain);
    gsf_set_fade(faded.get(), 60000, 10000);
    constexpr std::int64_t FADE_START = 2'880'000;
    constexpr std::int64_t FADE_LENGTH = 480'000;
    for (std::int64_t at : {FADE_START - 480, FADE_START + FADE_LENGTH / 2}) {
        SCOPED_TRACE(at);
        gsf_seek(faded.get(), at * 1000 / RATE);
        gsf_seek(plain.get(), at * 1000 / RATE);
        const auto f = render(faded.get(), 960);
        const auto p = render(plain.get(), 960);
        for (std::int64_t i = 0; i < 960; ++i) {
            const std::int64_t frame = at + i;
            const std::int64_t level = frame < FADE_START ? FADE_LENGTH : FADE_START + FADE_LENGTH - frame;
            for (int channel = 0; channel < 2; ++channel) {
                const auto index = static_cast<std::size_t>(2 * i + channel);
                ASSERT_EQ(f[index], p[index] * level / FADE_LENGTH) << "frame " << frame;
            }
        }
        EXPECT_GT(music::measurePcm(f, 2, RATE).rms, 0.01);
    }
    gsf_seek(faded.get(), 69950);  // frame 3,357,600
    render(faded.get(), 2400);     // up to frame 3,360,000
    EXPECT_EQ(gsf_ended(faded.get()), 0);
    EXPECT_TRUE(allZero(render(faded.get(), 960)));
    EXPECT_NE(gsf_ended(faded.get()), 0);
}

TEST(GsfPlayerTest, FadesOfAnyLengthRenderAndSeekAtFullLevelUntilTheyStart) {
    // A crafted "fade" tag can ask for 2^62 ms and more; the ramp saturates instead of overflowing, and a fade
    // that starts at such a time, or lasts that long, leaves the level full (within the rounding of one step).
    constexpr std::int64_t HUGE_MS = std::int64_t{1} << 62;
    constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        std::int64_t startMs;
        std::int64_t lengthMs;
        int tolerance;
    };
    const std::vector<Case> cases = {
        {"a fade starting at 2^62 ms", HUGE_MS, HUGE_MS, 0},
        {"a fade of 2^62 ms from the start", 0, HUGE_MS, 1},
        {"a fade of INT64_MAX / 1000 ms from the start", 0, MAX / 1000, 1},
        {"the largest times", MAX, MAX, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GsfPlayerPtr faded = openOrFail(music::makeGsf({}));
        GsfPlayerPtr plain = openOrFail(music::makeGsf({}));
        ASSERT_TRUE(faded && plain);
        gsf_set_fade(faded.get(), c.startMs, c.lengthMs);
        for (std::int64_t seekMs : {-1, 5000, 300}) {
            if (seekMs >= 0) {
                gsf_seek(faded.get(), seekMs);
                gsf_seek(plain.get(), seekMs);
            }
            const auto f = render(faded.get(), 4800);
            const auto p = render(plain.get(), 4800);
            ASSERT_GT(music::measurePcm(p, 2, RATE).rms, 0.01);
            for (std::size_t i = 0; i < f.size(); ++i) {
                ASSERT_LE(std::abs(f[i] - p[i]), c.tolerance) << "sample " << i << " after a seek to " << seekMs;
            }
            EXPECT_EQ(gsf_ended(faded.get()), 0);
        }
    }
}

TEST(GsfPlayerTest, EightQuietSecondsEndTheTrack) {
    GsfPlayerPtr player = openOrFail(silentSong());
    ASSERT_NE(player, nullptr);
    // 384,000 frames at 48000 Hz are 400 chunks of 960.
    for (int chunk = 0; chunk < 399; ++chunk) {
        EXPECT_TRUE(allZero(render(player.get(), 960)));
        ASSERT_EQ(gsf_ended(player.get()), 0) << chunk;
    }
    render(player.get(), 960);
    EXPECT_NE(gsf_ended(player.get()), 0);
    EXPECT_EQ(gsf_position_ms(player.get()), 8000);
    // A tone never ends by itself.
    GsfPlayerPtr tone = openOrFail(music::makeGsf({}));
    gsf_seek(tone.get(), 9000);
    render(tone.get(), 960);
    EXPECT_EQ(gsf_ended(tone.get()), 0);
    // A seek clears the end.
    gsf_seek(player.get(), 1000);
    EXPECT_EQ(gsf_ended(player.get()), 0);
}

std::int64_t frames(double seconds) {
    return static_cast<std::int64_t>(seconds * RATE);
}

// A snapshot comes when the buffers are drained and an interval has passed since the last one, so each comes up
// to one video frame's sound (16.7 ms) after a whole interval from the one before.
constexpr double SNAPSHOT_SECONDS = 1;
constexpr double FRAME_LATENESS_SECONDS = 0.02;
// The most a seek into what was played replays: an interval and a frame's lateness.
const std::int64_t MOST_REPLAYED = frames(SNAPSHOT_SECONDS + FRAME_LATENESS_SECONDS);

TEST(GsfPlayerTest, SnapshotsEverySecondKeptPackedAndKeptOverRestarts) {
    GsfPlayerPtr player = openOrFail(music::makeGsf({}));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(gsf_snapshot_interval(player.get()), frames(SNAPSHOT_SECONDS));
    gsf_seek(player.get(), 30500);
    const std::vector<std::int64_t> positions = gsf_snapshot_positions(player.get());
    ASSERT_GE(positions.size(), 29u);
    ASSERT_LE(positions.size(), 30u);
    std::int64_t last = 0;
    for (const std::int64_t position : positions) {
        EXPECT_GE(position - last, frames(SNAPSHOT_SECONDS)) << position;
        EXPECT_LE(position - last, MOST_REPLAYED) << position;
        last = position;
    }
    // A GBA state is about 400 KB, mostly zeros.
    EXPECT_LT(gsf_snapshot_bytes(player.get()), positions.size() * 2 * 1024);
    gsf_restart(player.get());  // restarts keep the states of the same song
    EXPECT_EQ(gsf_snapshot_positions(player.get()), positions);
}

TEST(GsfPlayerTest, SeeksStartFromTheNearestEarlierSnapshot) {
    GsfPlayerPtr player = openOrFail(music::makeGsf({}));
    ASSERT_NE(player, nullptr);
    gsf_seek(player.get(), 130000);
    EXPECT_EQ(gsf_seek_origin(player.get()), 0);
    EXPECT_EQ(gsf_position_ms(player.get()), 130000);
    const std::vector<std::int64_t> positions = gsf_snapshot_positions(player.get());
    ASSERT_GT(positions.size(), 100u);
    // Anywhere, and the worst: the last millisecond before a state, which replays from the one before it.
    std::vector<std::int64_t> targets = {65000, 125000, 3000, 35000};
    for (const std::size_t k : {1, 50, 100}) {
        targets.push_back((positions[k] - 1) * 1000 / RATE);
    }
    for (const std::int64_t ms : targets) {
        SCOPED_TRACE(ms);
        std::int64_t nearest = 0;
        for (const std::int64_t position : positions) {
            if (position <= frames(ms / 1000.0)) {
                nearest = position;
            }
        }
        gsf_seek(player.get(), 130000);
        gsf_seek(player.get(), ms);
        EXPECT_EQ(gsf_seek_origin(player.get()), nearest);
        EXPECT_LE(frames(ms / 1000.0) - nearest, MOST_REPLAYED);
        EXPECT_EQ(gsf_position_ms(player.get()), ms);
        EXPECT_NEAR(pitchOf(player.get()), 440.0, 4.4);
        EXPECT_EQ(gsf_position_ms(player.get()), ms + 500);
    }
    // Forward past the snapshots: from where it is.
    gsf_seek(player.get(), 131000);
    gsf_seek(player.get(), 133000);
    EXPECT_EQ(gsf_seek_origin(player.get()), frames(131));
}

TEST(GsfPlayerTest, ASeekStopsEarlyWhenAskedTo) {
    GsfPlayerPtr player = openOrFail(music::makeGsf({}));
    ASSERT_NE(player, nullptr);
    int asked = 0;
    gsf_seek(player.get(), 600000, [&asked] { return ++asked > 30; });
    EXPECT_EQ(asked, 31);
    EXPECT_GT(gsf_position_ms(player.get()), 0);
    EXPECT_LT(gsf_position_ms(player.get()), 1000);
    EXPECT_NEAR(pitchOf(player.get()), 440.0, 4.4);
}

// The largest difference between two renders, sample by sample.
int largestDifference(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b) {
    int largest = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        largest = std::max(largest, std::abs(a[i] - b[i]));
    }
    return largest;
}

// A seek that emulates from the start sounds exactly as a straight run there.
TEST(GsfPlayerTest, ASeekFromTheStartSoundsExactlyAsAStraightRunAtThatPoint) {
    const Bytes song = music::makeGsf({.frequencyHz = 523.0});
    GsfPlayerPtr straight = openOrFail(song);
    std::int64_t at = 0;
    for (std::int64_t seconds : {2, 5, 10, 15}) {
        SCOPED_TRACE(seconds);
        render(straight.get(), static_cast<std::int32_t>((seconds - at) * RATE));
        at = seconds + 1;
        const std::vector<std::int16_t> expected = render(straight.get(), RATE);

        GsfPlayerPtr fromStart = openOrFail(song);
        gsf_seek(fromStart.get(), seconds * 1000);
        EXPECT_EQ(gsf_seek_origin(fromStart.get()), 0);
        EXPECT_EQ(largestDifference(render(fromStart.get(), RATE), expected), 0);
    }
}

// A seek from a saved state (kept deflated) plays on at the song's pitch, and two players seeking from the same
// state sound alike sample by sample.
TEST(GsfPlayerTest, ASeekFromASavedStatePlaysTheSameSoundInEveryPlayer) {
    const Bytes song = music::makeGsf({.frequencyHz = 523.0});
    GsfPlayerPtr first = openOrFail(song);
    GsfPlayerPtr second = openOrFail(song);
    render(first.get(), 30 * RATE);
    render(second.get(), 30 * RATE);
    for (std::int64_t seconds : {5, 13, 22}) {
        SCOPED_TRACE(seconds);
        gsf_seek(first.get(), seconds * 1000);
        gsf_seek(second.get(), seconds * 1000);
        const std::int64_t origin = gsf_seek_origin(first.get());
        EXPECT_GT(origin, 0);
        EXPECT_LE(frames(static_cast<double>(seconds)) - origin, MOST_REPLAYED);
        EXPECT_EQ(gsf_seek_origin(second.get()), origin);
        EXPECT_EQ(largestDifference(render(first.get(), RATE), render(second.get(), RATE)), 0);
        EXPECT_NEAR(pitchOf(first.get()), 523.0, 5.2);
        render(second.get(), RATE / 2);
        gsf_seek(first.get(), 30000);
        gsf_seek(second.get(), 30000);
    }
}

// The saved states keep the sound's buffers too: after a long play, a seek from a state (back onto one, between
// two, forward onto one ahead) and a restart sound exactly as a straight run from a fresh start, sample by sample.
TEST(GsfPlayerTest, SeeksFromSavedStatesAndRestartsSoundExactlyAsAStraightRun) {
    for (const auto& [name, song] : {std::pair{"square wave", music::makeGsf({.frequencyHz = 523.0})},
                                     std::pair{"direct sound", directSoundSong()}}) {
        SCOPED_TRACE(name);
        GsfPlayerPtr played = openOrFail(song);
        ASSERT_NE(played, nullptr);
        ASSERT_NE(gsf_lands_as_straight_run(played.get()), 0);
        render(played.get(), 30 * RATE + 123);
        GsfPlayerPtr straight = openOrFail(song);
        std::int64_t at = 0;
        for (const std::int64_t ms : {5000, 13370, 22010, 26000}) {
            SCOPED_TRACE(ms);
            const std::int64_t frame = ms * RATE / 1000;
            render(straight.get(), static_cast<std::int32_t>(frame - at));
            const std::vector<std::int16_t> expected = render(straight.get(), RATE);
            at = frame + RATE;
            EXPECT_GT(music::measurePcm(expected, 2, RATE).rms, 0.01);
            gsf_seek(played.get(), ms);
            EXPECT_GT(gsf_seek_origin(played.get()), 0);
            EXPECT_EQ(largestDifference(render(played.get(), RATE), expected), 0);
            if (ms == 13370) {
                gsf_seek(played.get(), 31000);  // and back from further on
            }
        }
        gsf_restart(played.get());
        GsfPlayerPtr fresh = openOrFail(song);
        EXPECT_EQ(largestDifference(render(played.get(), 3 * RATE), render(fresh.get(), 3 * RATE)), 0);
    }
}

TEST(GsfPlayerTest, AProgramSmallerThanTheCartridgeHeaderIsReadWithinItsImage) {
    // A 256-byte program: mGBA reads its cartridge header up to 0x1FF at every reset (AddressSanitizer shows a
    // read past a smaller image).
    GsfPlayerPtr player = openOrFail(psf(0x08000000, 0x08000000, Bytes(256, 0)));
    ASSERT_NE(player, nullptr);
    gsf_restart(player.get());
    render(player.get(), RATE / 10);
    gsf_seek(player.get(), 500);
}

}  // namespace
}  // namespace orv::playback::native
