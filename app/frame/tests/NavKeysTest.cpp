#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frame/NavKeys.hpp"
#include "ui/navigation/NavBackStack.hpp"

namespace orv::app::frame {
namespace {

using Keys = std::vector<NavKey>;

TEST(NavKeysTest, closeRemovesTheLastOccurrenceAndWhatIsAboveItButNeverTheRoot) {
    struct Case {
        const char* name;
        Keys stack;
        std::vector<NavKey> closed;
        Keys expected;
    };
    const Keys detailOfConsole{LibraryKey{}, ConsoleKey{"NES"}, GameDetailKey{"a"}};
    const Keys doubledSearch{LibraryKey{}, SearchKey{}, GameDetailKey{"a"}, SearchKey{}};
    for (const Case& c : {
             Case{"the console", detailOfConsole, {ConsoleKey{"NES"}}, {LibraryKey{}}},
             Case{"the detail, found by value",
                  detailOfConsole,
                  {GameDetailKey{"a"}},
                  {LibraryKey{}, ConsoleKey{"NES"}}},
             Case{"the root", detailOfConsole, {LibraryKey{}}, detailOfConsole},
             Case{"a key not there", detailOfConsole, {SearchKey{}}, detailOfConsole},
             Case{"a doubled key, once", doubledSearch, {SearchKey{}}, {LibraryKey{}, SearchKey{}, GameDetailKey{"a"}}},
             Case{"a doubled key, twice", doubledSearch, {SearchKey{}, SearchKey{}}, {LibraryKey{}}},
         }) {
        SCOPED_TRACE(c.name);
        ui::navigation::NavBackStack<NavKey> stack(c.stack);
        for (const NavKey& key : c.closed)
            close(stack, key);
        EXPECT_EQ(stack.keys(), c.expected);
    }
}

TEST(NavKeysTest, keysCompareByValueAndPrintTheirTextForms) {
    EXPECT_EQ(NavKey(GameDetailKey{"a"}), NavKey(GameDetailKey{"a"}));
    EXPECT_NE(NavKey(GameDetailKey{"a"}), NavKey(ConsoleKey{"a"}));
    EXPECT_NE(NavKey(GameDetailKey{"a"}), NavKey(GameDetailKey{"b"}));
    EXPECT_EQ(NavKey(LibraryKey{}), NavKey(LibraryKey{}));
    EXPECT_NE(NavKey(LibraryKey{}), NavKey(SearchKey{}));
    EXPECT_EQ(toString(GameDetailKey{"a"}), "GameDetailKey(gameId=a)");
    EXPECT_EQ(toString(ConsoleKey{"GAME_GEAR"}), "ConsoleKey(console=GAME_GEAR)");
    EXPECT_EQ(toString(NowPlayingKey{}), "NowPlayingKey");
    EXPECT_EQ(toString(LicensesKey{}), "LicensesKey");
    EXPECT_EQ(serialName(SettingsKey{}), "com.morvane.orveltide.navigation.SettingsKey");
}

TEST(NavKeysTest, aSavedStackRestoresEqualAndOneThatCannotBeReadGivesTheLibraryWithAWarning) {
    std::vector<std::string> warnings;
    auto warn = [&](const std::string& message) { warnings.push_back(message); };
    Keys stack{LibraryKey{}, ConsoleKey{"SNES"}, GameDetailKey{"x \"quoted\"\n"}, NowPlayingKey{}};
    std::string saved = saveNavKeys(stack);
    EXPECT_EQ(restoreNavKeys(saved, warn), stack);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(saveNavKeys({LibraryKey{}, GameDetailKey{"x"}}),
              R"([{"type":"com.morvane.orveltide.navigation.LibraryKey"},)"
              R"({"type":"com.morvane.orveltide.navigation.GameDetailKey","gameId":"x"}])");

    for (const char* damaged : {
             R"([{"type":"com.morvane.orveltide.navigation.LibraryKey"},{"type":"com.example.OtherKey"}])",
             R"([{"type":"com.morvane.orveltide.navigation.ConsoleKey"}])",
             R"([])",
             R"({"type":"com.morvane.orveltide.navigation.LibraryKey"})",
             "not json [",
         }) {
        SCOPED_TRACE(damaged);
        warnings.clear();
        EXPECT_EQ(restoreNavKeys(damaged, warn), (Keys{LibraryKey{}}));
        EXPECT_EQ(warnings.size(), 1u);
    }
}

}  // namespace
}  // namespace orv::app::frame
