#include "platform/portal/FileAddress.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/portal/FileChooser.hpp"

namespace orv::platform::portal {
namespace {

TEST(FileAddressTest, pathsBecomeAddressesAndBack) {
    EXPECT_EQ(fileAddressOf("/run/user/1000/a-b_c.~d"), "file:///run/user/1000/a-b_c.~d");
    EXPECT_EQ(fileAddressOf("/tmp/x y/%#?\xC3\xA9"), "file:///tmp/x%20y/%25%23%3F%C3%A9");
    for (const std::string path : {"/tmp/x y/%#?\xC3\xA9", "/a b.nsf", "/"})
        EXPECT_EQ(pathOfFileAddress(fileAddressOf(path)), std::filesystem::path(path)) << path;
}

TEST(FileAddressTest, onlyLocalAbsoluteFileAddressesArePaths) {
    struct Case {
        std::string address;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"file:///home/u/a%20b.nsf", "/home/u/a b.nsf"},
        {"FILE:///x.nsf", "/x.nsf"},
        {"file://localhost/x.nsf", "/x.nsf"},
        {"file:///%e2%99%aa.spc", "/\xE2\x99\xAA.spc"},
        {"file://server/share/x.nsf", std::nullopt},
        {"https://example.org/x.nsf", std::nullopt},
        {"file:x.nsf", std::nullopt},
        {"file://", std::nullopt},
        {"file:///x%2", std::nullopt},
        {"file:///x%zz", std::nullopt},
        {"file:///x%00.nsf", std::nullopt},
        {"file:///x.nsf?y", std::nullopt},
        {"file:///x.nsf#y", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto path = pathOfFileAddress(c.address);
        EXPECT_EQ(path ? std::optional<std::string>(path->string()) : std::nullopt, c.path) << c.address;
    }
}

TEST(FileAddressTest, parentWindowsInThePortalsForm) {
    EXPECT_EQ(parentWindowOf(0x3a00007), "x11:3a00007");
    EXPECT_EQ(parentWindowOf(0), "x11:0");
    EXPECT_EQ(parentWindowOf(std::nullopt), "");
}

}  // namespace
}  // namespace orv::platform::portal
