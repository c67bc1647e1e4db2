#include "design/resources/Fonts.hpp"

#include <string>

namespace orv::design::resources {
namespace {

ui::resources::FontResource fontNamed(const std::string& name) {
    return {"font:" + name, {{{}, "fonts/com.morvane.orveltide.core.designsystem.resources/font/" + name + ".ttf"}}};
}

}  // namespace

#define ORV_DESIGN_FONT(name)                                                 \
    const ui::resources::FontResource& name() {                               \
        static const ui::resources::FontResource resource = fontNamed(#name); \
        return resource;                                                      \
    }

ORV_DESIGN_FONT(chrono_trigger)
ORV_DESIGN_FONT(dotgothic16_regular)
ORV_DESIGN_FONT(manaspace)
ORV_DESIGN_FONT(megaman_2)
ORV_DESIGN_FONT(return_of_ganon)
ORV_DESIGN_FONT(sixtek_black)
ORV_DESIGN_FONT(super_mario_bros_nes)

#undef ORV_DESIGN_FONT

}  // namespace orv::design::resources
