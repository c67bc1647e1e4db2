#pragma once

#include <string>

#include "ui/resources/LocalizedResource.hpp"

namespace orv::design::theme {

// Loads a design-system font into the window's font collection (LocalTextServices, read through
// LocalResourceLookup in LocalResourceEnvironment) and gives its family key; an empty key (the base font) when
// the window has no text services or lookup, or the font cannot be read (the lookup logs why). Composable.
std::string loadDesignFont(const ui::resources::FontResource& font);

}  // namespace orv::design::theme
