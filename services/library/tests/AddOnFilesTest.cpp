#include "services/library/AddOnFiles.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv::services::library {
namespace {

struct TextCase {
    std::string text;
    bool expected;
};

TEST(AddOnFilesTest, Ids) {
    const std::vector<TextCase> cases = {
        {"msx", true},
        {"game-boy-advance", true},
        {"a1-b2-c3", true},
        {std::string(40, 'a'), true},
        {"9", true},
        {std::string(41, 'a'), false},
        {"", false},
        {"Msx", false},
        {"-msx", false},
        {"msx-", false},
        {"game--boy", false},
        {"game_boy", false},
        {"game boy", false},
        {"-", false},
        {std::string("ms\0x", 4), false},
        {"m\xC3\xA9x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddOnFiles::isId(c.text), c.expected) << c.text;
}

TEST(AddOnFilesTest, SafePaths) {
    const std::vector<TextCase> cases = {
        {"nsf/a.nsf", true}, {"a..b", true},    {"addon.json", true}, {"artwork/caf\xC3\xA9.png", true},
        {"", false},         {"/a", false},     {"a/", false},        {"a//b", false},
        {"./a", false},      {"a/../b", false}, {"..", false},        {".hidden", false},
        {"nsf/.x", false},   {"c:x", false},    {"a\\b", false},      {std::string("a\0b", 3), false},
        {"nsf/a\nb", false}, {"a\x7f", false},  {"a\xC2\x85", false}, {"bad\xFF", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddOnFiles::isSafePath(c.text), c.expected) << c.text;
}

TEST(AddOnFilesTest, Locations) {
    EXPECT_EQ(AddOnFiles::location("msx", "nsf/x.nsf"), "addon:msx/nsf/x.nsf");
    EXPECT_EQ(AddOnFiles::parse("addon:msx/nsf/x.nsf"), (std::pair<std::string, std::string>("msx", "nsf/x.nsf")));
    for (const std::string& location : std::vector<std::string>{
             "addon:MSX/nsf/x.nsf", "addon:msx/nsf/../x.nsf", "Addon:msx/nsf/x.nsf", "asset:nsf/x.nsf",
             AddOnFiles::location("msx", ""), "addon:msx", "addon:", "addon:/nsf/x.nsf"})
        EXPECT_EQ(AddOnFiles::parse(location), std::nullopt) << location;
}

}  // namespace
}  // namespace orv::services::library
