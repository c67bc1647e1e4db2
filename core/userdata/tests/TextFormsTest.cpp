/*
 * Compares the text forms of the user-data records and states with exact strings, and checks when
 * two states count as equal. Records and change events go through textOf, states through toString.
 * The values are built in place with no database or file behind them, so a failure points at the
 * formatting or the comparison itself.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/model/TextForm.hpp"
#include "core/userdata/Favorites.hpp"
#include "core/userdata/ImportedMusicRepository.hpp"
#include "core/userdata/PlaylistEntry.hpp"
#include "core/userdata/UserDataState.hpp"

namespace orv::core::userdata {
namespace {

using core::model::textOf;

TEST(TextForms, RecordsAreWrittenAsTheLogsShowThem) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // A negative time is written as it is, and the two ImportOutcome rows show that failure is
    // NONE and noFileChooser is false when they are left out.
    const std::vector<Case> cases = {
        {textOf(Favorite{"g", -5}), "Favorite(id=g, addedAtMs=-5)"},
        {textOf(Favorites{{{"g", 1}}, {}}), "Favorites(games=[Favorite(id=g, addedAtMs=1)], tracks=[])"},
        {textOf(PlaylistEntry{7, "t"}), "PlaylistEntry(entryId=7, trackId=t)"},
        {textOf(PlaylistChange{playlist_change::Added{0}}), "Added(count=0)"},
        {textOf(PlaylistChange{playlist_change::Removed{3}}), "Removed(count=3)"},
        {textOf(ImportOutcome{1, 2, 3}),
         "ImportOutcome(added=1, alreadyThere=2, rejected=3, failure=NONE, noFileChooser=false)"},
        {textOf(ImportOutcome{0, 0, 0, ImportFailure::NO_SPACE}),
         "ImportOutcome(added=0, alreadyThere=0, rejected=0, failure=NO_SPACE, noFileChooser=false)"},
        {textOf(ImportedFile{"a.nsf", 1024}), "ImportedFile(name=a.nsf, sizeBytes=1024)"},
        {toString(UserDataState{user_data_state::Opening{}}), "Opening"},
        {toString(UserDataState{user_data_state::Open{}}), "Open"},
        {toString(UserDataState{user_data_state::Unavailable{std::make_exception_ptr(std::runtime_error("disk"))}}),
         "Unavailable(cause=disk)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

TEST(TextForms, UnavailableStatesAreEqualOnlyForTheSameCause) {
    // An exception_ptr compares by the exception object it points to, so two copies of cause are
    // equal, while another runtime_error with the same text "x" is a different cause.
    auto cause = std::make_exception_ptr(std::runtime_error("x"));
    EXPECT_EQ(UserDataState{user_data_state::Unavailable{cause}}, UserDataState{user_data_state::Unavailable{cause}});
    EXPECT_NE(UserDataState{user_data_state::Unavailable{cause}},
              UserDataState{user_data_state::Unavailable{std::make_exception_ptr(std::runtime_error("x"))}});
    EXPECT_NE(UserDataState{user_data_state::Open{}}, UserDataState{user_data_state::Opening{}});
}

}  // namespace
}  // namespace orv::core::userdata
