#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "playback/api/AudioDecodeException.hpp"
#include "playback/api/SourceBundle.hpp"

namespace orv::playback::api {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::span<const std::uint8_t> view) {
    return Bytes(view.begin(), view.end());
}

TEST(SourceBundleTest, CompleteWritesTheExactLayout) {
    const Bytes song{0x50, 0x53, 0x46};
    EXPECT_EQ(SourceBundle::complete(song, {{"a", {0x01}}}),
              (Bytes{0x46, 0x54, 0x53, 0x42, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
                     0x50, 0x53, 0x46, 0x01, 0x00, 0x61, 0x01, 0x00, 0x00, 0x00, 0x01}));
    EXPECT_EQ(SourceBundle::complete(song, {}), (Bytes{'F', 'T', 'S', 'B', 1, 0, 0, 3, 0, 0, 0, 0x50, 0x53, 0x46}));

    const Bytes withLibrary = SourceBundle::complete(song, {{"lib.gsflib", {7, 8}}});
    ASSERT_EQ(withLibrary.size(), 32u);
    EXPECT_EQ(withLibrary[14], 10);
    EXPECT_EQ(withLibrary[15], 0);

    // Names count UTF-8 bytes, not characters.
    const Bytes accented = SourceBundle::complete({}, {{"\xC3\xA9", {}}});
    EXPECT_EQ(accented[11], 2);
    EXPECT_EQ(accented[13], 0xC3);
}

TEST(SourceBundleTest, NameLengthLimit) {
    EXPECT_NO_THROW(SourceBundle::complete({}, {{std::string(65535, 'n'), {}}}));
    try {
        SourceBundle::complete({}, {{"ok", {}}, {std::string(65536, 'n'), {}}, {std::string(70000, 'n'), {}}});
        ADD_FAILURE() << "a long name was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "A companion's name of 65536 bytes is too long");
    }
}

TEST(SourceBundleTest, IsBundle) {
    EXPECT_FALSE(SourceBundle::isBundle(Bytes{'F', 'T', 'S', 'B'}));
    EXPECT_TRUE(SourceBundle::isBundle(Bytes{'F', 'T', 'S', 'B', 1}));
    EXPECT_FALSE(SourceBundle::isBundle(Bytes{'F', 'T', 'S', 'B', 2}));
    EXPECT_FALSE(SourceBundle::isBundle(Bytes{'F', 'T', 'S', 'C', 1}));
}

TEST(SourceBundleTest, SongOfReadsEntryZeroOnly) {
    const Bytes plain{'P', 'S', 'F', 0x22};
    const auto same = SourceBundle::songOf(plain);
    EXPECT_EQ(same.data(), plain.data());
    EXPECT_EQ(same.size(), plain.size());

    const Bytes song{1, 2, 3, 4};
    EXPECT_EQ(bytesOf(SourceBundle::songOf(SourceBundle::complete(song, {{"a.gsflib", {9, 9}}, {"b", {}}}))), song);
    // A named entry 0 is the song all the same; trailing garbage is not looked at.
    EXPECT_EQ(bytesOf(SourceBundle::songOf(Bytes{'F', 'T', 'S', 'B', 1, 1, 0, 'x', 1, 0, 0, 0, 42, 0xFF})),
              (Bytes{42}));

    struct Case {
        const char* name;
        Bytes block;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"magic and version only", {'F', 'T', 'S', 'B', 1}, "A bundle of files holds no song"},
        {"one byte of name length", {'F', 'T', 'S', 'B', 1, 0}, "A bundle of files holds no song"},
        {"no data length", {'F', 'T', 'S', 'B', 1, 0, 0, 1, 0, 0}, "A bundle of files is cut short"},
        {"name past the end", {'F', 'T', 'S', 'B', 1, 0xFF, 0xFF, 0, 0, 0, 0}, "A bundle of files is cut short"},
        {"data past the end", {'F', 'T', 'S', 'B', 1, 0, 0, 3, 0, 0, 0, 1, 2}, "A bundle of files is cut short"},
        {"huge data length",
         {'F', 'T', 'S', 'B', 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1},
         "A bundle of files is cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            SourceBundle::songOf(c.block);
            ADD_FAILURE() << "no failure";
        } catch (const AudioDecodeException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace orv::playback::api
