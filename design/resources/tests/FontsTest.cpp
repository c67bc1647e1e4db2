#include <gtest/gtest.h>

#include "design/resources/Fonts.hpp"

namespace orv::design::resources {
namespace {

TEST(FontsTest, eachDescriptorNamesItsKeyAndOneWholeFileOfTheBundle) {
    const struct {
        const ui::resources::FontResource& (*accessor)();
        const char* name;
    } cases[] = {{chrono_trigger, "chrono_trigger"},
                 {dotgothic16_regular, "dotgothic16_regular"},
                 {manaspace, "manaspace"},
                 {megaman_2, "megaman_2"},
                 {return_of_ganon, "return_of_ganon"},
                 {sixtek_black, "sixtek_black"},
                 {super_mario_bros_nes, "super_mario_bros_nes"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& font = c.accessor();
        EXPECT_EQ(font.id, std::string("font:") + c.name);
        ASSERT_EQ(font.items.size(), 1u);
        EXPECT_TRUE(font.items[0].qualifiers.empty());
        EXPECT_EQ(font.items[0].path,
                  std::string("fonts/com.morvane.orveltide.core.designsystem.resources/font/") + c.name + ".ttf");
        EXPECT_EQ(font.items[0].offset, ui::resources::LocaleEntry::WHOLE_FILE);
        EXPECT_EQ(font.items[0].size, ui::resources::LocaleEntry::WHOLE_FILE);
        EXPECT_EQ(&font, &c.accessor());  // made once
    }
}

}  // namespace
}  // namespace orv::design::resources
