#pragma once

#include <memory>

#include "ui/text/FontCollection.hpp"

namespace orv::bench {

// The bundle's DotGothic16 with Unifont behind it, as "font:base" and "font:unifont".
std::shared_ptr<ui::text::FontCollection> loadBenchFonts();

}  // namespace orv::bench
