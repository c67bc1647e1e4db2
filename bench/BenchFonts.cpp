#include "bench/BenchFonts.hpp"

#include <string>

#include "platform/files/PosixFileSystem.hpp"

namespace orv::bench {

std::shared_ptr<ui::text::FontCollection> loadBenchFonts() {
    auto fonts = std::make_shared<ui::text::FontCollection>();
    platform::files::PosixFileSystem files;
    const std::string root = std::string(ORV_BENCH_BUNDLE) + "/fonts/";
    fonts->add(
        "font:base",
        files.read(root + "com.morvane.orveltide.core.designsystem.resources/font/dotgothic16_regular.ttf", 64u << 20));
    fonts->add("font:unifont", files.read(root + "unifont.otf", 64u << 20));
    fonts->setFallbacks({"font:base", "font:unifont"});
    return fonts;
}

}  // namespace orv::bench
