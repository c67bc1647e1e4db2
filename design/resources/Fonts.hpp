#pragma once

#include "ui/resources/LocalizedResource.hpp"

namespace orv::design::resources {

// The seven pixel fonts of the bundle, each a font resource "font:<name>" read whole from
// fonts/com.morvane.orveltide.core.designsystem.resources/font/<name>.ttf. Each is made once, on first use.
const ui::resources::FontResource& chrono_trigger();
const ui::resources::FontResource& dotgothic16_regular();
const ui::resources::FontResource& manaspace();
const ui::resources::FontResource& megaman_2();
const ui::resources::FontResource& return_of_ganon();
const ui::resources::FontResource& sixtek_black();
const ui::resources::FontResource& super_mario_bros_nes();

}  // namespace orv::design::resources
