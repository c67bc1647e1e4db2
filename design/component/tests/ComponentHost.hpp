#pragma once

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "design/theme/OrveltideTheme.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/foundation/TextServices.hpp"
#include "ui/resources/ResourceEnvironment.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::design::component::testing {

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

    const std::shared_ptr<ui::foundation::TextServices>& services() const { return services_; }
    const std::shared_ptr<const ui::resources::ResourceLookup>& lookup() const { return lookup_; }

    ui::graphics::Color pixel(int x, int y) const { return tester.captureToImage().pixel(x, y); }

    // The smallest rectangle holding every pixel of `area` in `color` (empty when there is none).
    ui::unit::IntRect inkBox(ui::unit::IntRect area, ui::graphics::Color color) const {
        ui::unit::IntRect box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                if (pixel(x, y) == color) {
                    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                           std::max(box.bottom, y + 1)};
                }
            }
        }
        return box.left == INT_MAX ? ui::unit::IntRect{} : box;
    }

    // The first opaque pixel of `area` that is not `background`: the ink of a text or an icon.
    ui::graphics::Color inkOf(ui::unit::IntRect area, ui::graphics::Color background) const {
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                const ui::graphics::Color c = pixel(x, y);
                if (c.alpha() == 255 && c != background) {
                    return c;
                }
            }
        }
        return ui::graphics::Color::TRANSPARENT;
    }

    // The bounds of the one node showing `text`, in the unmerged tree.
    ui::unit::IntRect boundsOfText(const std::string& text) const {
        return tester.onNode(ui::semantics::hasText(text), ui::semantics::TreeMode::UNMERGED).boundsInRoot;
    }

    ui::test::ComposeTester tester;
    std::vector<std::string> logged;

  private:
    platform::files::PosixFileSystem files_;
    std::string language_;
    std::shared_ptr<ui::foundation::TextServices> services_;
    std::shared_ptr<const ui::resources::ResourceLookup> lookup_;
};

}  // namespace orv::design::component::testing
