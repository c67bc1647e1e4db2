#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/catalog/MusicFileScan.hpp"
#include "core/catalog/tests/FakeSoundtrackStore.hpp"
#include "platform/concurrent/CancelledError.hpp"
#include "platform/hash/Sha256.hpp"

namespace orv::core::catalog {
namespace {

using model::GameSystem;
using testing::bytesOf;
using testing::FakeInspector;
using testing::FakeSoundtrackStore;
using Bytes = std::vector<std::uint8_t>;

Bytes withMagic(std::string_view magic, std::size_t size) {
    Bytes bytes(std::max(size, magic.size()), 0);
    std::copy(magic.begin(), magic.end(), bytes.begin());
    bytes.resize(size);
    return bytes;
}

void putU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

Bytes nsf(std::size_t size, std::uint8_t expansion) {
    Bytes bytes = withMagic(std::string("NESM\x1A", 5), size);
    if (size > 123)
        bytes[123] = expansion;
    return bytes;
}

struct Chunk {
    std::int32_t length;
    std::string name;
    Bytes data;
};

Bytes nsfe(const std::vector<Chunk>& chunks) {
    Bytes bytes = bytesOf("NSFE");
    for (const Chunk& chunk : chunks) {
        const std::size_t at = bytes.size();
        bytes.resize(at + 8);
        putU32(bytes, at, static_cast<std::uint32_t>(chunk.length));
        std::copy(chunk.name.begin(), chunk.name.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
        bytes.insert(bytes.end(), chunk.data.begin(), chunk.data.end());
    }
    return bytes;
}

Bytes info(std::size_t length, std::uint8_t expansion) {
    Bytes data(length, 0);
    if (length > 7)
        data[7] = expansion;
    return data;
}

Bytes vgm(std::uint32_t version, std::uint32_t ym2612Clock, std::size_t size = 0x40) {
    Bytes bytes = withMagic("Vgm ", size);
    if (size >= 12)
        putU32(bytes, 8, version);
    if (size >= 48)
        putU32(bytes, 0x2C, ym2612Clock);
    return bytes;
}

// A VGM header of `version` whose data begins at `dataOffset`, with the clocks given at their offsets.
Bytes vgmClocking(std::uint32_t version, std::vector<std::pair<std::size_t, std::uint32_t>> clocks,
                  std::size_t dataOffset = 0x100) {
    Bytes bytes = vgm(version, 0, std::max<std::size_t>(dataOffset, 0x100) + 8);
    putU32(bytes, 0x34, static_cast<std::uint32_t>(dataOffset - 0x34));
    for (const auto& [at, hz] : clocks)
        putU32(bytes, at, hz);
    return bytes;
}

constexpr std::uint32_t MSX_HZ = 1789772;
constexpr std::size_t SN76489 = 0x0C, YM2413 = 0x10, AY8910 = 0x74, Y8950 = 0x58, SCC = 0x9C, YM2151 = 0x30,
                      GA20 = 0xE0;

Bytes sgc(std::uint8_t system) {
    Bytes bytes = withMagic(std::string("SGC\x1A", 4), 0x40);
    bytes[40] = system;
    return bytes;
}

Bytes kss(std::string_view magic, std::size_t size, std::uint8_t flags, std::uint16_t firstSong = 0) {
    Bytes bytes = withMagic(magic, size);
    if (size > 15)
        bytes[15] = flags;
    if (size >= 26) {
        bytes[24] = static_cast<std::uint8_t>(firstSong);
        bytes[25] = static_cast<std::uint8_t>(firstSong >> 8);
    }
    return bytes;
}

Bytes hes(std::uint8_t firstSong) {
    Bytes bytes = withMagic("HESM", 0x20);
    bytes[5] = firstSong;
    return bytes;
}

InspectedSoundtrack withSystem(std::optional<std::string> system) {
    return {std::nullopt, std::nullopt, std::move(system), {{}}};
}

TEST(MusicFileScanTest, headersTellSystemAndSong) {
    struct Case {
        std::string name;
        Bytes bytes;
        std::optional<std::string> systemText;
        std::optional<GameSystem> system;
        std::optional<int> song;
    };
    const std::vector<Case> cases = {
        {"nsf 124 bytes with FDS", nsf(124, 0x04), {}, GameSystem::FDS, {}},
        {"nsf cut to 123 bytes", nsf(123, 0x04), {}, {}, {}},
        {"nsf without FDS bit", nsf(124, 0x03), {}, {}, {}},
        {"nsfe info with FDS", nsfe({{8, "INFO", info(8, 0x04)}, {0, "NEND", {}}}), {}, GameSystem::FDS, {}},
        {"nsfe info after another chunk",
         nsfe({{2, "auth", {1, 2}}, {9, "INFO", info(9, 0x07)}}),
         {},
         GameSystem::FDS,
         {}},
        {"nsfe NEND first", nsfe({{0, "NEND", {}}, {8, "INFO", info(8, 0x04)}}), {}, {}, {}},
        {"nsfe info of 7 bytes", nsfe({{7, "INFO", info(7, 0x04)}}), {}, {}, {}},
        {"nsfe chunk past the end", nsfe({{100, "DATA", {1}}, {8, "INFO", info(8, 0x04)}}), {}, {}, {}},
        {"nsfe negative length", nsfe({{-1, "DATA", {}}, {8, "INFO", info(8, 0x04)}}), {}, {}, {}},
        {"vgm text game gear beats header", vgm(0x150, 7670453), "Sega Game Gear", GameSystem::GG, {}},
        {"vgm text mega drive", vgm(0x101, 0), "Sega Mega Drive / Genesis", GameSystem::MD, {}},
        {"vgm text master system", vgm(0x101, 0), "Sega Master System / Mark III", GameSystem::SMS, {}},
        {"vgm sms/genesis decided by header", vgm(0x150, 7670453), "SMS/Genesis", GameSystem::MD, {}},
        {"vgm 0x101 without text", vgm(0x101, 0), {}, {}, {}},
        {"vgm 0x150 with YM2612 clock 0", vgm(0x150, 0), {}, GameSystem::SMS, {}},
        {"vgm 0x150 with YM2612 clock", vgm(0x150, 7670453), {}, GameSystem::MD, {}},
        {"vgm 0x150 of 47 bytes", vgm(0x150, 0, 47), {}, {}, {}},
        {"vgm text msx2", vgm(0x150, 0), "MSX2", GameSystem::MSX2, {}},
        {"vgm text msx and msx2", vgm(0x150, 0), "MSX / MSX2", GameSystem::MSX2, {}},
        {"vgm text msx", vgm(0x150, 0), "MSX", GameSystem::MSX, {}},
        {"vgm text master system before msx", vgm(0x150, 0), "Sega Master System, MSX", GameSystem::SMS, {}},
        {"vgm text msx beats the chips", vgmClocking(0x161, {{SN76489, 3579545}}), "MSX", GameSystem::MSX, {}},
        {"vgm AY and SCC", vgmClocking(0x161, {{AY8910, MSX_HZ}, {SCC, MSX_HZ}}), {}, GameSystem::MSX, {}},
        {"vgm Y8950", vgmClocking(0x151, {{Y8950, 3579545}}), {}, GameSystem::MSX, {}},
        {"vgm AY and YM2413", vgmClocking(0x151, {{AY8910, MSX_HZ}, {YM2413, 3579545}}), {}, GameSystem::MSX, {}},
        {"vgm YM2413 alone", vgmClocking(0x151, {{YM2413, 3579545}}), {}, GameSystem::SMS, {}},
        {"vgm AY and SN76489", vgmClocking(0x151, {{AY8910, MSX_HZ}, {SN76489, 3579545}}), {}, GameSystem::SMS, {}},
        {"vgm AY and YM2151", vgmClocking(0x151, {{AY8910, MSX_HZ}, {YM2151, 3579545}}), {}, GameSystem::SMS, {}},
        {"vgm AY and GA20", vgmClocking(0x171, {{AY8910, MSX_HZ}, {GA20, 3579545}}, 0x100), {}, GameSystem::SMS, {}},
        {"vgm AY with an unknown system", vgmClocking(0x151, {{AY8910, MSX_HZ}}), "Arcade", GameSystem::MSX, {}},
        {"vgm AY in version 1.50", vgmClocking(0x150, {{AY8910, MSX_HZ}}), {}, GameSystem::SMS, {}},
        // Past the header the bytes are commands, whatever they hold.
        {"vgm AY past the header", vgmClocking(0x151, {{AY8910, MSX_HZ}}, 0x74), {}, GameSystem::SMS, {}},
        {"vgm SCC past the header", vgmClocking(0x161, {{AY8910, MSX_HZ}, {SCC, 1}}, 0x80), {}, GameSystem::MSX, {}},
        {"vgm YM2151 past the header",
         vgmClocking(0x151, {{AY8910, MSX_HZ}, {0x80, 1}}, 0x80),
         {},
         GameSystem::MSX,
         {}},
        {"vgz without matching text", Bytes{0x1F, 0x8B, 8, 0, 0, 0}, "Arcade", {}, {}},
        {"vgz with text", Bytes{0x1F, 0x8B, 8, 0}, "Game Gear", GameSystem::GG, {}},
        {"sgc byte 40 is 0", sgc(0), {}, GameSystem::SMS, {}},
        {"sgc byte 40 is 1", sgc(1), {}, GameSystem::GG, {}},
        {"sgc byte 40 is 2", sgc(2), {}, {}, {}},
        {"kscc flags 0x06", kss("KSCC", 16, 0x06), {}, GameSystem::GG, 0},
        {"kscc flags 0x02", kss("KSCC", 16, 0x02), {}, GameSystem::SMS, 0},
        {"kscc flags 0x00", kss("KSCC", 16, 0x00), {}, GameSystem::MSX, 0},
        {"kscc of 15 bytes", kss("KSCC", 15, 0), {}, {}, 0},
        {"kssx of 25 bytes", kss("KSSX", 25, 0), {}, GameSystem::MSX, 0},
        {"kssx of 26 bytes", kss("KSSX", 26, 0, 0x0102), {}, GameSystem::MSX, 0x0102},
        {"hes byte 5 is 0xFF", hes(0xFF), {}, {}, 255},
        {"hes of 5 bytes", withMagic("HESM", 5), {}, {}, {}},
        {"foreign bytes", bytesOf("hello"), {}, {}, {}},
        {"empty", Bytes{}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<InspectedSoundtrack> inspected;
        if (c.systemText)
            inspected = withSystem(c.systemText);
        EXPECT_EQ(MusicFileScan::headerSystem(c.bytes, inspected), c.system);
        auto song = MusicFileScan::headerSong(c.bytes);
        EXPECT_EQ(song ? std::optional<int>(song->subsong) : std::nullopt, c.song);
        if (song)
            EXPECT_EQ(*song, PlaylistSong{.subsong = song->subsong});
    }
}

TEST(MusicFileScanTest, playlistSongsWinOverTheHeaderSong) {
    FakeSoundtrackStore store;
    FakeInspector inspector;
    store.put("a.hes", hes(7));
    store.put("b.hes", hes(7));
    store.put("c.hes", hes(7));
    store.put("d.hes", hes(7));
    store.playlists["a.hes"] = "a.hes::HES,2,Two,,,\na.hes::HES,4,Four,,,\n";
    store.playlists["b.hes"] = "";
    store.playlists["c.hes"] = "# just a comment\n";
    const auto files = MusicFileScan::scanFiles(store, inspector);
    ASSERT_EQ(files.size(), 4u);
    ASSERT_TRUE(files[0].songs);
    ASSERT_EQ(files[0].songs->size(), 2u);
    EXPECT_EQ((*files[0].songs)[0].subsong, 2);
    EXPECT_EQ((*files[0].songs)[0].title, "Two");
    EXPECT_EQ((*files[0].songs)[1].subsong, 4);
    EXPECT_EQ(files[0].playlistText, store.playlists["a.hes"]);
    for (std::size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(files[i].fileName);
        EXPECT_EQ(files[i].songs, (std::vector<PlaylistSong>{{.subsong = 7}}));
    }
    EXPECT_EQ(files[1].playlistText, "");
    EXPECT_EQ(files[3].playlistText, "");
}

TEST(MusicFileScanTest, aChecksumScanTakesNamesChecksumsPlaylistsAndFailuresWithoutTheInspector) {
    FakeSoundtrackStore store;
    FakeInspector inspector;
    inspector.fallback = InspectedSoundtrack{"T", "A", "Master System", {{}, {}}};
    store.put("a.hes", hes(7));
    store.put("b.nsf", bytesOf("THROW on inspection"));
    store.put("c.nsf", bytesOf("c"));
    store.put("pack/known.nsf", bytesOf("known"));
    store.checksums["pack/known.nsf"] = std::string(64, 'A');
    store.playlists["a.hes"] = "a.hes::HES,2,Two,,,\n";
    store.failRead.insert("c.nsf");

    const auto full = MusicFileScan::scanFiles(store, inspector);
    const int inspections = inspector.inspections;
    const auto checksums = MusicFileScan::scanFiles(store, inspector, {}, ScanDepth::CHECKSUMS);
    EXPECT_EQ(inspector.inspections, inspections);
    ASSERT_EQ(checksums.size(), full.size());
    for (std::size_t i = 0; i < full.size(); ++i) {
        SCOPED_TRACE(full[i].fileName);
        EXPECT_EQ(checksums[i], (ScannedFile{.fileName = full[i].fileName,
                                             .sha256 = full[i].sha256,
                                             .playlistText = full[i].playlistText,
                                             .readFailure = full[i].readFailure}));
    }
}

TEST(MusicFileScanTest, knownChecksumsAreTrustedOnlyWhenValid) {
    FakeSoundtrackStore store;
    FakeInspector inspector;
    const std::string upper = "ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789";
    store.put("pack/known.nsf", bytesOf("known"));
    store.put("pack/bad.nsf", bytesOf("bad"));
    store.put("plain.nsf", bytesOf("plain"));
    store.checksums["pack/known.nsf"] = upper;
    store.checksums["pack/bad.nsf"] = "abc";
    const auto files = MusicFileScan::scanFiles(store, inspector);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].fileName, "pack/bad.nsf");
    EXPECT_EQ(files[0].sha256, platform::hash::Sha256::hex(std::string_view("bad")));
    EXPECT_EQ(files[1].sha256, "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789");
    EXPECT_EQ(files[2].sha256, platform::hash::Sha256::hex(std::string_view("plain")));
}

TEST(MusicFileScanTest, emptyAndSingleStores) {
    FakeSoundtrackStore store;
    FakeInspector inspector;
    EXPECT_TRUE(MusicFileScan::scanFiles(store, inspector).empty());
    store.put("only.nsf", bytesOf("x"));
    inspector.fallback = InspectedSoundtrack{"T", "A", std::nullopt, {{}}};
    const auto files = MusicFileScan::scanFiles(store, inspector);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].inspected, inspector.fallback);
    EXPECT_EQ(store.reads(), (std::map<std::string, int>{{"only.nsf", 1}}));
}

TEST(MusicFileScanTest, manyFilesComeBackInNameOrderEachScannedOnce) {
    FakeSoundtrackStore store;
    FakeInspector inspector;
    std::vector<std::string> names;
    for (int i = 0; i < 50; ++i) {
        // Names whose UTF-16 order differs from their listing order; one upper-case name sorts before all
        // lower-case ones.
        std::string name = (i == 17 ? "Z" : "f") + std::to_string(1000 - i * 7) + ".nsf";
        names.push_back(name);
        store.put(name, bytesOf(name));
    }
    store.listingOrder = names;
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end());
    // Of each two files in name order, the first one's read ends after the second's: the scans end out of order.
    for (std::size_t i = 0; i + 1 < expected.size(); i += 2)
        store.readAfter[expected[i]] = expected[i + 1];
    const auto files = MusicFileScan::scanFiles(store, inspector);
    ASSERT_EQ(files.size(), 50u);
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].fileName, expected[i]);
        EXPECT_EQ(files[i].sha256, platform::hash::Sha256::hex(std::string_view(expected[i])));
    }
    EXPECT_EQ(files[0].fileName.front(), 'Z');
    const auto reads = store.reads();
    EXPECT_EQ(reads.size(), 50u);
    for (const auto& [name, count] : reads)
        EXPECT_EQ(count, 1) << name;
}

TEST(MusicFileScanTest, oneFailingReadMarksOnlyThatFileAndTheOthersAreScanned) {
    FakeSoundtrackStore store;
    FakeInspector inspector;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "f" + std::to_string(100 + i) + ".nsf";
        store.put(name, bytesOf(name));
    }
    store.failRead.insert("f102.nsf");
    const std::vector<ScannedFile> files = MusicFileScan::scanFiles(store, inspector);
    ASSERT_EQ(files.size(), 200u);
    for (const ScannedFile& file : files) {
        if (file.fileName == "f102.nsf") {
            EXPECT_EQ(file, (ScannedFile{.fileName = "f102.nsf", .readFailure = "Cannot read f102.nsf"}));
        } else {
            EXPECT_EQ(file.readFailure, std::nullopt) << file.fileName;
            EXPECT_EQ(file.sha256, platform::hash::Sha256::hex(bytesOf(file.fileName))) << file.fileName;
        }
    }
}

TEST(MusicFileScanTest, aStopRequestEndsTheScanWithACancellation) {
    FakeSoundtrackStore store;
    FakeInspector inspector;
    store.put("a.nsf", bytesOf("a"));
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(MusicFileScan::scanFiles(store, inspector, stop.get_token()), platform::concurrent::CancelledError);
}

TEST(MusicFileScanTest, anInspectorFailureMarksOnlyThatFile) {
    FakeSoundtrackStore store;
    FakeInspector inspector;
    inspector.fallback = InspectedSoundtrack{"T", std::nullopt, std::nullopt, {{}}};
    store.put("bad.nsf", bytesOf("THROW me"));
    store.put("good.nsf", bytesOf("fine"));
    const auto files = MusicFileScan::scanFiles(store, inspector);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].inspected, std::nullopt);
    EXPECT_EQ(files[0].inspectFailure, "probe failed");
    EXPECT_EQ(files[0].sha256, platform::hash::Sha256::hex(std::string_view("THROW me")));
    EXPECT_TRUE(files[1].inspected);
    EXPECT_EQ(files[1].inspectFailure, std::nullopt);
}

}  // namespace
}  // namespace orv::core::catalog
