/*
 * Runs a table of engine reports through toString and generationOf, then compares reports built by
 * hand to show which differences make two of them unequal.
 */
#include <gtest/gtest.h>

#include "playback/player/EngineReport.hpp"

namespace orv::playback::player {
namespace {

TEST(EngineReportTest, TextFormsAndGenerations) {
    struct Case {
        EngineReport report;
        const char* text;
        // Empty for the reports that carry no generation, so generationOf must return nullopt
        // there and not a number such as 0.
        std::optional<std::int32_t> generation;
    };
    const std::vector<Case> cases = {
        {reports::Loaded{3}, "Loaded(generation=3)", 3},
        {reports::Position{3, 1500}, "Position(generation=3, positionMs=1500)", 3},
        {reports::Sought{6, 32000}, "Sought(generation=6, positionMs=32000)", 6},
        {reports::Ended{4}, "Ended(generation=4)", 4},
        {reports::Failed{5, "It broke", api::FailureKind::UNREADABLE},
         "Failed(generation=5, message=It broke, kind=UNREADABLE)", 5},
        {reports::Interrupted{}, "Interrupted", std::nullopt},
        {reports::Resumed{}, "Resumed", std::nullopt},
        {reports::OutputLost{}, "OutputLost", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toString(c.report), c.text);
        EXPECT_EQ(generationOf(c.report), c.generation);
    }
    // Both leave out the kind and so get the same default.
    EXPECT_EQ(EngineReport(reports::Failed{1, "a"}), EngineReport(reports::Failed{1, "a"}));
    EXPECT_NE(EngineReport(reports::Failed{1, "a"}), EngineReport(reports::Failed{1, "b"}));
    // Generation and message match here, so the kind alone must make them unequal.
    EXPECT_NE(EngineReport(reports::Failed{1, "a", api::FailureKind::NO_FILE}),
              EngineReport(reports::Failed{1, "a", api::FailureKind::FILE_GONE}));
    // The same number in two report types must not compare equal.
    EXPECT_NE(EngineReport(reports::Loaded{1}), EngineReport(reports::Ended{1}));
}

}  // namespace
}  // namespace orv::playback::player
