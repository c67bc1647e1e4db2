#include "services/library/MusicFileNames.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace orv::services::library {
namespace {

TEST(MusicFileNamesTest, BaseNames) {
    struct Case {
        std::string name;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Zelda (USA).nsf", "Zelda (USA)"},
        {"dir/sub\\Game Title.nsf", "Game Title"},
        {"song.NSF", "song"},
        {"Pack.zip", "Pack.zip"},
        {"Dawn & Dusk: Night Run.spc", "Dawn & Dusk Night Run"},
        {".hidden.nsf", "hidden"},
        {"...", "music"},
        {"folder/", "music"},
        {"\xF0\x9F\x8E\xB5 Tune.nsf", "Tune"},
        {"???.nsf", "music"},
        {"", "music"},
        {"dir/sub\\Song.vgz", "Song"},
        {"C:\\music\\Song.SPC", "Song"},
        {"notes.txt", "notes.txt"},
        {"lib.gsflib", "lib.gsflib"},
        {"a\t\n  b\x01.nsf", "a b"},
        {"...hidden.nsf", "hidden"},
        {". .a.nsf", "a"},
        {"  Mega *** Man  .nsf", "Mega Man"},
        {"Caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC.kss", "Caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC"},
        {"It's [a]+b,c!&d_e-f.gbs", "It's [a]+b,c!&d_e-f"},
        {std::string(100, 'a') + ".nsf", std::string(80, 'a')},
        {std::string(79, 'a') + "  b.nsf", std::string(79, 'a')},
        // 80 characters of three bytes each would be 240 bytes; the byte cap keeps 66 of them (198 bytes).
        {[] {
             std::string s;
             for (int i = 0; i < 90; ++i)
                 s += "\xE6\x9D\xB1";
             return s;
         }(),
         [] {
             std::string s;
             for (int i = 0; i < 66; ++i)
                 s += "\xE6\x9D\xB1";
             return s;
         }()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MusicFileNames::baseName(c.name), c.expected) << c.name;
}

TEST(MusicFileNamesTest, PlainNames) {
    for (const std::string name : {"x.", "a b",
                                   "\xC3\x9C"
                                   "n\xC3\xAF"
                                   "c\xC3\xB6"
                                   "d\xC3\xA9.nsf",
                                   "set@song.minigsf"})
        EXPECT_TRUE(MusicFileNames::isPlainName(name)) << name;
    for (const std::string& name :
         std::vector<std::string>{"", "a/b", "a\\b", ".hidden", "..", ".", std::string("a\0b", 3), "a\nb", "\xFF.nsf"})
        EXPECT_FALSE(MusicFileNames::isPlainName(name)) << name;
}

TEST(MusicFileNamesTest, UniqueCountsFromTwo) {
    std::set<std::string> taken;
    auto isTaken = [&](const std::string& name) { return taken.contains(name); };
    EXPECT_EQ(MusicFileNames::unique("Zelda (USA)", ".nsf", isTaken), "Zelda (USA).nsf");
    taken = {"Zelda (USA).nsf"};
    EXPECT_EQ(MusicFileNames::unique("Zelda (USA)", ".nsf", isTaken), "Zelda (USA) (2).nsf");
    taken = {"Zelda (USA).nsf", "Zelda (USA) (2).nsf", "Zelda (USA) (4).nsf"};
    EXPECT_EQ(MusicFileNames::unique("Zelda (USA)", ".nsf", isTaken), "Zelda (USA) (3).nsf");
}

}  // namespace
}  // namespace orv::services::library
