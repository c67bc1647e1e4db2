#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/preferences/PreferenceCodec.hpp"

namespace orv::platform::preferences {
namespace {

TEST(PreferenceCodecTest, everyKindOfValueRoundTrips) {
    PreferenceMap map = {
        {"crash_reporting", false},
        {"welcome_shown", true},
        {"default_fade_ms", int64_t{-1}},
        {"largest", std::numeric_limits<int64_t>::max()},
        {"smallest", std::numeric_limits<int64_t>::min()},
        {"language_tag", std::string("zh-Hant-TW")},
        {"empty", std::string()},
        {"ユーザー", std::string("ドラゴン \xF0\x9F\x8E\xB5")},
    };
    EXPECT_EQ(PreferenceCodec::decode(PreferenceCodec::encode(map)), map);
    EXPECT_TRUE(PreferenceCodec::decode({}).empty());
}

TEST(PreferenceCodecTest, theLayoutIsProtobufsMapOfOneofValues) {
    // entry(1) { key(1) = "a", value(2) { integer(2) = 300 } }
    std::vector<uint8_t> expected = {0x0A, 0x08, 0x0A, 0x01, 'a', 0x12, 0x03, 0x10, 0xAC, 0x02};
    EXPECT_EQ(PreferenceCodec::encode({{"a", int64_t{300}}}), expected);
}

TEST(PreferenceCodecTest, unknownFieldsAreSkippedAndALaterEntryWins) {
    std::vector<uint8_t> bytes = {
        0x10, 0x05,                                                          // unknown varint field 2 of the file
        0x0A, 0x09, 0x0A, 0x01, 'k', 0x12, 0x02, 0x08, 0x01, 0x18, 0x07,     // k = true, unknown field 3 in the entry
        0x0A, 0x0A, 0x0A, 0x01, 'k', 0x12, 0x05, 0x1A, 0x01, 'x',  0x25, 0,  // k = "x"... (fixed32 cut short)
    };
    EXPECT_THROW(PreferenceCodec::decode(bytes), PreferenceFileCorrupt);
    bytes.resize(13);
    EXPECT_EQ(PreferenceCodec::decode(bytes), (PreferenceMap{{"k", true}}));
}

TEST(PreferenceCodecTest, damagedFilesAreRefusedWithAReason) {
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    std::vector<Case> cases = {
        {"text", {'h', 'e', 'l', 'l', 'o'}, "a field has an unknown wire type"},
        {"length past the end", {0x0A, 0x7F, 0x0A}, "a field runs past the end"},
        {"number past the end", {0x0A, 0x03, 0x0A, 0x01, 'k'}, "the entry 'k' has no value"},
        {"endless varint",
         {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
         "a number is longer than 64 bits"},
        {"field zero", {0x00, 0x01}, "a field number is out of range"},
        {"entry without a key", {0x0A, 0x04, 0x12, 0x02, 0x08, 0x01}, "an entry has no key"},
        {"value without a kind", {0x0A, 0x05, 0x0A, 0x01, 'k', 0x12, 0x00}, "an entry has no value"},
        {"invalid UTF-8 key", {0x0A, 0x07, 0x0A, 0x01, 0xFF, 0x12, 0x02, 0x08, 0x01}, "a text is not valid UTF-8"},
    };
    for (const auto& c : cases) {
        try {
            PreferenceCodec::decode(c.bytes);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const PreferenceFileCorrupt& e) {
            EXPECT_EQ(e.what(), c.reason) << c.name;
        }
    }
}

}  // namespace
}  // namespace orv::platform::preferences
