#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/designsystem/theme/OrveltideTheme.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/foundation/TextServices.hpp"
#include "ui/resources/ResourceEnvironment.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::core::designsystem::component::testing {

// What the window host gives the components: the bundle's fonts (Unifont last) and texts in a language, under the
// root theme in the dark scheme with the Classic frame and font. `tester` takes the content through setContent.
struct ComponentHost {
    explicit ComponentHost(ui::test::ComposeTestOptions options = {.width = 320, .height = 240, .density = {2}},
                           std::string language = "en")
        : tester(options), language_(std::move(language)) {
        auto fonts = std::make_shared<ui::text::FontCollection>();
        fonts->add("font:unifont", files_.read(std::string(ORV_BUNDLE_DIR) + "/fonts/unifont.otf", 64u << 20));
        fonts->setFallbacks({"font:unifont"});
        services_ = std::make_shared<ui::foundation::TextServices>(fonts);
        lookup_ = std::make_shared<ui::resources::ResourceLookup>(
            std::make_shared<platform::files::PosixFileSystem>(), ORV_BUNDLE_DIR,
            [this](std::string_view message) { logged.emplace_back(message); });
    }

    void setContent(std::function<void()> content, bool dark = true) {
        tester.setContent([this, dark, content = std::move(content)] {
            ui::runtime::CompositionLocalProvider(
                {ui::foundation::LocalTextServices.provides(services_),
                 ui::foundation::LocalResourceLookup.provides(lookup_),
                 ui::foundation::LocalResourceEnvironment.provides(ui::resources::environmentForTag(language_))},
                [&] {
                    theme::OrveltideTheme(dark, theme::OrvelFrameStyle::Classic(), theme::OrvelFontStyle::Classic(),
                                          content);
                });
        });
    }

    void setLanguage(std::string language) { language_ = std::move(language); }

    ui::graphics::Color pixel(int x, int y) const { return tester.captureToImage().pixel(x, y); }

    ui::test::ComposeTester tester;
    std::vector<std::string> logged;

  private:
    platform::files::PosixFileSystem files_;
    std::string language_;
    std::shared_ptr<ui::foundation::TextServices> services_;
    std::shared_ptr<const ui::resources::ResourceLookup> lookup_;
};

}  // namespace orv::core::designsystem::component::testing
