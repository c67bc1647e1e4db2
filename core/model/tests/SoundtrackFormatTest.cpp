#include "core/model/SoundtrackFormat.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/model/GameSystem.hpp"
#include "core/model/Region.hpp"

namespace orv::core::model {
namespace {

struct NameCase {
    std::string name;
    std::optional<SoundtrackFormat> fileFormat;
    std::optional<SoundtrackFormat> libraryFormat;
};

TEST(SoundtrackFormatTest, RecognizesFileAndLibraryNamesByTheirEnding) {
    const std::vector<NameCase> cases{
        {"Song.NSF", SoundtrackFormat::NSF, std::nullopt},
        {"a.b.c.nsf", SoundtrackFormat::NSF, std::nullopt},
        {"folder/x.nsf", SoundtrackFormat::NSF, std::nullopt},
        {".nsf", SoundtrackFormat::NSF, std::nullopt},
        {"nsf", std::nullopt, std::nullopt},
        {"x.nsfe", SoundtrackFormat::NSFE, std::nullopt},
        {"x.nsf.bak", std::nullopt, std::nullopt},
        {"x.spc", SoundtrackFormat::SPC, std::nullopt},
        {"x.GBS", SoundtrackFormat::GBS, std::nullopt},
        {"x.vgm", SoundtrackFormat::VGM, std::nullopt},
        {"x.vgz", SoundtrackFormat::VGM, std::nullopt},
        {"X.VGZ", SoundtrackFormat::VGM, std::nullopt},
        {"x.hes", SoundtrackFormat::HES, std::nullopt},
        {"x.gsf", SoundtrackFormat::GSF, std::nullopt},
        {"x.minigsf", SoundtrackFormat::GSF, std::nullopt},
        {"x.MiniGSF", SoundtrackFormat::GSF, std::nullopt},
        {"x.gsflib", std::nullopt, SoundtrackFormat::GSF},
        {"X.GsfLib", std::nullopt, SoundtrackFormat::GSF},
        {"gsflib", std::nullopt, std::nullopt},
        {"x.sgc", SoundtrackFormat::SGC, std::nullopt},
        {"x.kss", SoundtrackFormat::KSS, std::nullopt},
        {"x.kssx", std::nullopt, std::nullopt},
        {"x.", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ofFileName(c.name), c.fileFormat);
        EXPECT_EQ(ofLibraryName(c.name), c.libraryFormat);
    }
}

TEST(SoundtrackFormatTest, ExtensionsListMainThenCompressedThenOthersNeverTheLibrary) {
    using List = std::vector<std::string_view>;
    EXPECT_EQ(extensions(SoundtrackFormat::GSF), (List{"gsf", "minigsf"}));
    EXPECT_EQ(extensions(SoundtrackFormat::VGM), (List{"vgm", "vgz"}));
    EXPECT_EQ(extensions(SoundtrackFormat::SPC), (List{"spc"}));
    EXPECT_EQ(libraryExtension(SoundtrackFormat::GSF), "gsflib");
    EXPECT_EQ(libraryExtension(SoundtrackFormat::NSF), std::nullopt);
}

TEST(SoundtrackFormatTest, EveryExtensionLeadsBackToItsOwnFormat) {
    for (SoundtrackFormat format : SOUNDTRACK_FORMATS) {
        for (std::string_view ext : extensions(format)) {
            EXPECT_EQ(ofFileName("song." + std::string(ext)), format) << ext;
            EXPECT_EQ(ofLibraryName("song." + std::string(ext)), std::nullopt) << ext;
        }
    }
}

TEST(SoundtrackFormatTest, ConsoleOrderAndSongsPerFileFollowTheTable) {
    using Consoles = std::vector<Console>;
    auto consoleList = [](SoundtrackFormat f) { return Consoles(consoles(f).begin(), consoles(f).end()); };
    EXPECT_EQ(consoleList(SoundtrackFormat::VGM),
              (Consoles{Console::MASTER_SYSTEM, Console::MSX, Console::MEGA_DRIVE, Console::GAME_GEAR}));
    EXPECT_EQ(consoleList(SoundtrackFormat::SGC), (Consoles{Console::GAME_GEAR, Console::MASTER_SYSTEM}));
    EXPECT_EQ(consoleList(SoundtrackFormat::KSS), (Consoles{Console::MSX, Console::MASTER_SYSTEM, Console::GAME_GEAR}));
    EXPECT_EQ(consoleList(SoundtrackFormat::GSF), (Consoles{Console::GAME_BOY_ADVANCE}));

    std::vector<SoundtrackFormat> onePerFile;
    for (SoundtrackFormat f : SOUNDTRACK_FORMATS) {
        if (songsPerFile(f) == SongsPerFile::ONE)
            onePerFile.push_back(f);
    }
    EXPECT_EQ(onePerFile, (std::vector{SoundtrackFormat::SPC, SoundtrackFormat::VGM, SoundtrackFormat::GSF}));
}

TEST(SoundtrackFormatTest, SystemsReportTheConsoleThatPlaysThem) {
    EXPECT_EQ(console(GameSystem::NES), Console::NES);
    EXPECT_EQ(console(GameSystem::FDS), Console::NES);
    EXPECT_EQ(console(GameSystem::MSX2), Console::MSX);
    EXPECT_EQ(console(GameSystem::GBC), Console::GAME_BOY);
    EXPECT_EQ(console(GameSystem::GBA), Console::GAME_BOY_ADVANCE);
    EXPECT_EQ(console(GameSystem::SMS), Console::MASTER_SYSTEM);
    EXPECT_EQ(console(GameSystem::MD), Console::MEGA_DRIVE);
    EXPECT_EQ(console(GameSystem::PCE), Console::PC_ENGINE);
    EXPECT_EQ(console(GameSystem::GG), Console::GAME_GEAR);
    EXPECT_EQ(console(GameSystem::SNES), Console::SNES);
}

// Names are what catalog.db and the manifests store, so each table must round-trip exactly.
TEST(SoundtrackFormatTest, EveryEntryIsFoundByItsExactNameAndSitsAtItsOrdinal) {
    for (std::size_t i = 0; i < CONSOLES.size(); ++i) {
        EXPECT_EQ(ordinal(CONSOLES[i]), static_cast<int>(i));
        EXPECT_EQ(consoleNamed(nameOf(CONSOLES[i])), CONSOLES[i]);
    }
    for (std::size_t i = 0; i < GAME_SYSTEMS.size(); ++i) {
        EXPECT_EQ(ordinal(GAME_SYSTEMS[i]), static_cast<int>(i));
        EXPECT_EQ(gameSystemNamed(nameOf(GAME_SYSTEMS[i])), GAME_SYSTEMS[i]);
    }
    for (std::size_t i = 0; i < SOUNDTRACK_FORMATS.size(); ++i) {
        EXPECT_EQ(ordinal(SOUNDTRACK_FORMATS[i]), static_cast<int>(i));
        EXPECT_EQ(soundtrackFormatNamed(nameOf(SOUNDTRACK_FORMATS[i])), SOUNDTRACK_FORMATS[i]);
    }
    for (Region region : REGIONS)
        EXPECT_EQ(regionNamed(nameOf(region)), region);
    for (SongsPerFile songs : SONGS_PER_FILE_ENTRIES)
        EXPECT_EQ(songsPerFileNamed(nameOf(songs)), songs);

    EXPECT_EQ(nameOf(Console::GAME_BOY_ADVANCE), "GAME_BOY_ADVANCE");
    EXPECT_EQ(nameOf(GameSystem::MSX2), "MSX2");
    EXPECT_EQ(consoleNamed("nes"), std::nullopt);
    EXPECT_EQ(gameSystemNamed("gbc"), std::nullopt);
    EXPECT_EQ(regionNamed(""), std::nullopt);
}

}  // namespace
}  // namespace orv::core::model
