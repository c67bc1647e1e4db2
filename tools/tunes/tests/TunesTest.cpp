// The built-in tunes: each committed file opens in libgme and plays audibly for its whole length and past
// its loop; the program regenerates the committed files byte for byte; each driver plays its notes at
// their pitch and time and loops; malformed note data and notes a chip cannot play are refused.
#include <gme/gme.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files/PosixFileSystem.hpp"
#include "shared/music/PcmAnalysis.hpp"
#include "testing/TempDir.hpp"
#include "tools/tunes/Drivers.hpp"
#include "tools/tunes/Score.hpp"
#include "tools/tunes/TuneFiles.hpp"

namespace orv::tools::tunes {

// What a failing test prints for a tune: its file's name, not its bytes.
void PrintTo(const TuneFile& file, std::ostream* out) {
    *out << file.fileName;
}

namespace {

constexpr int RATE = 44100;
constexpr uint64_t MAX_TUNE_BYTES = 1 << 20;

struct Emu {
    Music_Emu* emu = nullptr;
    ~Emu() { gme_delete(emu); }
};

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    return platform::files::PosixFileSystem().read(path, MAX_TUNE_BYTES);
}

shared::music::PcmMeasure measure(const std::vector<short>& pcm) {
    return shared::music::measurePcm(std::span<const int16_t>(pcm.data(), pcm.size()), 2, RATE);
}

std::string nameOf(const TuneFile& file) {
    std::string name;
    for (char c : file.title)
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
}

class CommittedTuneTest : public ::testing::TestWithParam<TuneFile> {};

TEST_P(CommittedTuneTest, OpensWithItsTagsAndPlaysAudiblyForItsWholeLengthAndOnAfterTheLoop) {
    const TuneFile& tune = GetParam();
    EXPECT_GE(tune.seconds, 30.0);
    EXPECT_LE(tune.seconds, 90.0);
    const std::vector<uint8_t> bytes = readFile(std::filesystem::path(ORV_COMMITTED_TUNES) / tune.fileName);
    Emu file;
    ASSERT_EQ(gme_open_data(bytes.data(), static_cast<long>(bytes.size()), &file.emu, RATE), nullptr);
    ASSERT_EQ(gme_track_count(file.emu), 1);

    gme_info_t* info = nullptr;
    ASSERT_EQ(gme_track_info(file.emu, &info, 0), nullptr);
    EXPECT_EQ(std::string(info->author), "Orveltide");
    if (tune.chip == Chip::SN76489) {
        EXPECT_EQ(std::string(info->song), tune.title);
        EXPECT_EQ(std::string(info->game), "Orveltide");
        // A tune that loops from its very start has no intro and, for libgme, no length but its loop's.
        EXPECT_EQ(info->intro_length, 0);
        EXPECT_NEAR(info->loop_length, tune.seconds * 1000, 1);
    } else {
        EXPECT_EQ(std::string(info->game), tune.title);  // the one title field these formats have
    }
    gme_free_info(info);

    // One second at a time through the whole pass and five seconds of the next: every second sounds.
    ASSERT_EQ(gme_start_track(file.emu, 0), nullptr);
    const int seconds = static_cast<int>(std::ceil(tune.seconds)) + 5;
    std::vector<short> pcm(RATE * 2);
    double quietest = 1.0;
    for (int second = 0; second < seconds; ++second) {
        ASSERT_EQ(gme_play(file.emu, static_cast<int>(pcm.size()), pcm.data()), nullptr) << "at " << second << " s";
        ASSERT_FALSE(gme_track_ended(file.emu)) << "ended at " << second << " s";
        quietest = std::min(quietest, measure(pcm).rms);
    }
    EXPECT_GT(quietest, 0.02) << "a silent second";
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, CommittedTuneTest, ::testing::ValuesIn(makeTuneFiles()),
                         [](const auto& info) { return nameOf(info.param); });

TEST(TuneProgramTest, RegeneratesTheCommittedFilesByteForByte) {
    const testing::TempDir folder("orveltide-tunes");
    const std::string command =
        std::string("'") + ORV_TUNES_PROGRAM + "' '" + (folder / "out").string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::set<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "out"))
        written.insert(entry.path().filename().string());
    std::set<std::string> expected;
    for (const TuneFile& tune : makeTuneFiles()) {
        expected.insert(tune.fileName);
        EXPECT_EQ(readFile(folder / "out" / tune.fileName),
                  readFile(std::filesystem::path(ORV_COMMITTED_TUNES) / tune.fileName))
            << tune.fileName << " differs from the committed file: run orveltide-tunes";
    }
    EXPECT_EQ(written, expected);  // nothing else, no temporary file left

    std::set<std::string> committed;  // the music files of the committed folder: no stale tune left behind
    for (const auto& entry : std::filesystem::directory_iterator(ORV_COMMITTED_TUNES))
        if (entry.path().extension() != ".md" && entry.path().filename() != "CMakeLists.txt")
            committed.insert(entry.path().filename().string());
    EXPECT_EQ(committed, expected);
}

// A4 for one second, then E5 for one second, on the lead voice; then the tune loops. The silent harmony
// voice writes every second frame, so the driver counts many short waits and a miscount shows.
TuneScore twoNotes(Chip chip) {
    TuneScore score{.title = "A4 E5", .fileName = "a4-e5", .chip = chip, .framesPerStep = 2};
    std::string rests;
    for (int i = 0; i < 60; ++i)
        rests += "- ";
    score.patterns['A'] = {"a4:30 e5:30", rests, "-:60", "-:60"};
    score.order = "A";
    return score;
}

TEST(TuneDriverTest, EachDriverPlaysTheNotesAtTheirPitchAndTimeAndLoops) {
    struct Case {
        Chip chip;
        std::vector<uint8_t> (*make)(const TuneScore&);
    };
    for (const Case& c : {Case{Chip::NES_APU, makeNesTune}, Case{Chip::GAME_BOY, makeGameBoyTune},
                          Case{Chip::SN76489, makeSn76489Tune}}) {
        SCOPED_TRACE(static_cast<int>(c.chip));
        const std::vector<uint8_t> bytes = c.make(twoNotes(c.chip));
        Emu file;
        ASSERT_EQ(gme_open_data(bytes.data(), static_cast<long>(bytes.size()), &file.emu, RATE), nullptr);
        ASSERT_EQ(gme_start_track(file.emu, 0), nullptr);
        // Each second: 50 ms of start-up, a quarter second measured while the envelope is still loud, the rest.
        for (double expectedHz : {440.0, 659.26, 440.0, 659.26}) {
            std::vector<short> pcm(RATE / 20 * 2);
            ASSERT_EQ(gme_play(file.emu, static_cast<int>(pcm.size()), pcm.data()), nullptr);
            pcm.assign(RATE / 4 * 2, 0);
            ASSERT_EQ(gme_play(file.emu, static_cast<int>(pcm.size()), pcm.data()), nullptr);
            const shared::music::PcmMeasure m = measure(pcm);
            EXPECT_GT(m.rms, 0.02);
            EXPECT_NEAR(m.dominantHz, expectedHz, expectedHz * 0.02);
            pcm.assign((RATE - RATE / 20 - RATE / 4) * 2, 0);
            ASSERT_EQ(gme_play(file.emu, static_cast<int>(pcm.size()), pcm.data()), nullptr);
        }
    }
}

TEST(TuneScoreTest, LaysNotesOutInFramesAndRefusesMalformedData) {
    TuneScore score{.title = "t", .fileName = "t", .chip = Chip::NES_APU, .framesPerStep = 5};
    score.patterns['A'] = {"c4 f#5:2 -", "-:4", "a2:4", "k s:2 h"};
    score.patterns['B'] = {"b3:4", "-:4", "-:4", "-:4"};
    score.order = "AB";
    const Arrangement laid = arrange(score);
    EXPECT_EQ(laid.totalFrames, 40);
    EXPECT_EQ(laid.voices[0], (std::vector<VoiceEvent>{{0, 60}, {5, 78}, {15, REST}, {20, 59}}));
    EXPECT_EQ(laid.voices[2], (std::vector<VoiceEvent>{{0, 45}, {20, REST}}));
    EXPECT_EQ(laid.voices[3], (std::vector<VoiceEvent>{{0, static_cast<int>(Drum::KICK)},
                                                       {5, static_cast<int>(Drum::SNARE)},
                                                       {15, static_cast<int>(Drum::HAT)},
                                                       {20, REST}}));

    const std::vector<Pattern> malformed = {
        {"c4 d4", "-:4", "-:4", "-:4"},  // voices of unequal length
        {"x4:4", "-:4", "-:4", "-:4"},   // not a note
        {"c9:4", "-:4", "-:4", "-:4"},   // octave out of range
        {"c4:0", "-", "-", "-"},         // empty length
        {"c4:4", "-:4", "-:4", "z:4"},   // not a drum
        {"c4:x", "-", "-", "-"},         // not a number
    };
    for (const Pattern& pattern : malformed) {
        TuneScore bad = score;
        bad.patterns['A'] = pattern;
        EXPECT_THROW(arrange(bad), std::invalid_argument) << pattern.lead << " / " << pattern.drums;
    }
    TuneScore unknownPattern = score;
    unknownPattern.order = "AC";
    EXPECT_THROW(arrange(unknownPattern), std::invalid_argument);
}

TEST(TuneDriverTest, RefusesNotesOutsideTheChipsRange) {
    TuneScore low = twoNotes(Chip::SN76489);
    low.patterns['A'].lead = "a1:60";  // 55 Hz: below the SN76489's 109 Hz
    EXPECT_THROW(makeSn76489Tune(low), std::invalid_argument);
    TuneScore lowGb = twoNotes(Chip::GAME_BOY);
    lowGb.patterns['A'].lead = "a1:60";  // below the squares' 64 Hz
    EXPECT_THROW(makeGameBoyTune(lowGb), std::invalid_argument);
}

}  // namespace
}  // namespace orv::tools::tunes
