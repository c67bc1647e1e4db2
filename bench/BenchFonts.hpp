#pragma once

#include <string>

#include "platform/files/PosixFileSystem.hpp"
#include "ui/text/FontCollection.hpp"

namespace orv::bench {

// The bundle's fonts the UI benchmarks set text in: DotGothic16 as "font:base", Unifont behind it.
inline void addBenchFonts(ui::text::FontCollection& fonts) {
    platform::files::PosixFileSystem files;
    const std::string root = std::string(ORV_BENCH_BUNDLE) + "/fonts/";
    fonts.add(
        "font:base",
        files.read(root + "com.morvane.orveltide.core.designsystem.resources/font/dotgothic16_regular.ttf", 64u << 20));
    fonts.add("font:unifont", files.read(root + "unifont.otf", 64u << 20));
    fonts.setFallbacks({"font:base", "font:unifont"});
}

}  // namespace orv::bench
