#include "core/addons/AddOnException.hpp"
#include "core/addons/AddOnResult.hpp"
#include "core/addons/AddOnState.hpp"
#include "core/addons/KnownAddOns.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace orv::core::addons {
namespace {

template <class V>
std::string textOf(const V& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

TEST(KnownAddOnsTest, NinePacksInConsoleOrder) {
    const std::vector<KnownAddOn> expected{
        {"famicom-nes", "NES"},
        {"msx", "MSX"},
        {"master-system", "MASTER_SYSTEM"},
        {"pc-engine", "PC_ENGINE"},
        {"mega-drive", "MEGA_DRIVE"},
        {"game-boy", "GAME_BOY"},
        {"game-gear", "GAME_GEAR"},
        {"super-nes", "SNES"},
        {"game-boy-advance", "GAME_BOY_ADVANCE"},
    };
    EXPECT_EQ(KnownAddOns::all(), expected);
    const std::vector<const KnownAddOn*> properties{
        &KnownAddOns::famicomNes(), &KnownAddOns::msx(),       &KnownAddOns::masterSystem(),
        &KnownAddOns::pcEngine(),   &KnownAddOns::megaDrive(), &KnownAddOns::gameBoy(),
        &KnownAddOns::gameGear(),   &KnownAddOns::superNes(),  &KnownAddOns::gameBoyAdvance(),
    };
    for (std::size_t i = 0; i < properties.size(); ++i)
        EXPECT_EQ(*properties[i], expected[i]);
    EXPECT_EQ(KnownAddOns::famicomNes(), (KnownAddOn{"famicom-nes", "NES"}));
    EXPECT_EQ(textOf(KnownAddOns::famicomNes()), "KnownAddOn(id=famicom-nes, console=NES)");
}

TEST(AddOnRecordsTest, TextFormsAndEquality) {
    const AddOnState state{"msx",       AddOnStatus::NOT_INSTALLED, std::nullopt, std::nullopt, std::nullopt, 0,
                           std::nullopt};
    EXPECT_EQ(textOf(state),
              "AddOnState(id=msx, status=NOT_INSTALLED, problem=null, bytes=null, installedBytes=null, "
              "downloadedBytes=0, installProgress=null)");
    const AddOnResult first{"msx", AddOnProblem::NO_SPACE, 1, false};
    AddOnResult second = first;
    second.number = 2;
    EXPECT_NE(first, second);
    EXPECT_EQ(textOf(first), "AddOnResult(id=msx, problem=NO_SPACE, number=1, uninstalled=false)");
}

TEST(AddOnRecordsTest, ExceptionCarriesProblemMessageAndCause) {
    const AddOnException plain(AddOnProblem::DAMAGED, "Bad pack");
    EXPECT_EQ(plain.problem(), AddOnProblem::DAMAGED);
    EXPECT_STREQ(plain.what(), "Bad pack");
    EXPECT_EQ(plain.cause(), nullptr);

    const AddOnException caused(AddOnProblem::CONNECTION, "No answer for the add-on index",
                                std::make_exception_ptr(std::runtime_error("timeout")));
    ASSERT_NE(caused.cause(), nullptr);
    try {
        std::rethrow_exception(caused.cause());
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "timeout");
    }
}

}  // namespace
}  // namespace orv::core::addons
