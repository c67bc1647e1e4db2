// Every console through every per-console table: each table gives what the console's descriptor says.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/addons/KnownAddOns.hpp"
#include "core/model/Console.hpp"
#include "core/model/GameSystem.hpp"
#include "core/model/SoundtrackFormat.hpp"
#include "feature/library/ConsoleFilter.hpp"
#include "feature/library/SystemNames.hpp"
#include "platform/text/LowerCase.hpp"

namespace orv::feature::library {
namespace {

namespace model = core::model;

TEST(ConsoleTablesTest, EveryConsoleHasItsRowInEveryTable) {
    ASSERT_EQ(model::CONSOLES.size(), model::CONSOLE_COUNT);
    ASSERT_EQ(core::addons::KnownAddOns::all().size(), model::CONSOLE_COUNT);
    for (std::size_t i = 0; i < model::CONSOLE_COUNT; ++i) {
        const model::ConsoleDescriptor& row = model::CONSOLE_DESCRIPTORS[i];
        SCOPED_TRACE(std::string(row.name));
        const model::Console console = model::CONSOLES[i];
        EXPECT_EQ(console, row.console);
        EXPECT_EQ(model::ordinal(console), static_cast<int>(i));
        EXPECT_EQ(model::nameOf(console), row.name);
        EXPECT_EQ(model::consoleNamed(row.name), console);
        EXPECT_EQ(model::console(model::defaultSystemOf(console)), console);
        EXPECT_EQ(model::nameOf(model::defaultSystemOf(console)), row.defaultSystem);
        const core::addons::KnownAddOn pack{std::string(row.addOnPack), std::string(row.name)};
        EXPECT_EQ(core::addons::KnownAddOns::of(console), pack);
        EXPECT_EQ(core::addons::KnownAddOns::all()[i], pack);
        EXPECT_EQ(consoleFilterResource(console).key, "filter_console_" + std::string(row.textKey));
        EXPECT_EQ(consoleNameResource(console).key,
                  "system_" + platform::text::lowercase(std::string(row.defaultSystem)));
        EXPECT_FALSE(row.formats.all().empty());
        for (const model::SoundtrackFormat format : row.formats.all()) {
            const auto players = model::consoles(format);
            EXPECT_EQ(std::count(players.begin(), players.end(), console), 1) << model::nameOf(format);
            EXPECT_EQ(model::ofFileName("song." + std::string(model::extension(format))), format);
        }
    }
    // Each format is played by exactly the consoles that list it.
    for (const model::SoundtrackFormat format : model::SOUNDTRACK_FORMATS) {
        SCOPED_TRACE(std::string(model::nameOf(format)));
        const auto players = model::consoles(format);
        std::size_t listing = 0;
        for (const model::ConsoleDescriptor& row : model::CONSOLE_DESCRIPTORS)
            listing += row.formats.contains(format) ? 1 : 0;
        EXPECT_EQ(players.size(), listing);
        for (const model::Console console : players)
            EXPECT_TRUE(model::descriptorOf(console).formats.contains(format)) << model::nameOf(console);
    }
    // The packs of the app are the consoles' packs, each once.
    for (std::size_t i = 0; i < model::CONSOLE_COUNT; ++i) {
        for (std::size_t j = i + 1; j < model::CONSOLE_COUNT; ++j)
            EXPECT_NE(model::CONSOLE_DESCRIPTORS[i].addOnPack, model::CONSOLE_DESCRIPTORS[j].addOnPack);
    }
}

}  // namespace
}  // namespace orv::feature::library
