#include <gtest/gtest.h>

#include "core/preferences/CurrentPreferences.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "testing/TempDir.hpp"

namespace orv::core::preferences {
namespace {

using core::preferences::ThemeMode;
using core::preferences::UserPreferences;

TEST(CurrentPreferencesTest, isNoneUntilTheFirstReadThenFollowsEveryChange) {
    orv::testing::TempDir folder;
    auto main = platform::concurrent::MainDispatcher::forTests();
    auto repository = core::preferences::createPreferencesRepository((folder / "orveltide.preferences_pb").string());
    CurrentPreferences current(repository, main);
    EXPECT_EQ(current.preferences().value(), std::nullopt);
    main->runUntilIdle();
    EXPECT_EQ(current.preferences().value(), UserPreferences{});
    repository->setThemeMode(ThemeMode::DARK);
    main->runUntilIdle();
    ASSERT_TRUE(current.preferences().value());
    EXPECT_EQ(current.preferences().value()->themeMode, ThemeMode::DARK);
}

TEST(CurrentPreferencesTest, aCorruptFileGivesTheDefaultsRatherThanNone) {
    orv::testing::TempDir folder;
    auto path = folder / "orveltide.preferences_pb";
    platform::files::PosixFileSystem().write(path, platform::files::asBytes("\x0A\x7F"));
    auto main = platform::concurrent::MainDispatcher::forTests();
    CurrentPreferences current(core::preferences::createPreferencesRepository(path.string()), main);
    main->runUntilIdle();
    EXPECT_EQ(current.preferences().value(), UserPreferences{});
}

}  // namespace
}  // namespace orv::core::preferences
