#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/theme/OrveltideTheme.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/foundation/TextServices.hpp"
#include "ui/layout/ComposeScene.hpp"
#include "ui/layout/LayerHost.hpp"
#include "ui/semantics/SemanticsNode.hpp"
#include "ui/window/tests/XvfbTesting.hpp"

// What the tests of screens in the real window share: the app's locals, and the semantics of what the window shows.
namespace orv::feature::player::testing {

// What the app's root gives the screens in a real window: the bundle's Unifont, its texts and the root theme (dark,
// Classic frame and font). Main thread.
class AppLocals {
  public:
    AppLocals() {
        auto fonts = std::make_shared<ui::text::FontCollection>();
        platform::files::PosixFileSystem files;
        fonts->add("font:unifont", files.read(std::string(ORV_BUNDLE_DIR) + "/fonts/unifont.otf", 64u << 20));
        fonts->setFallbacks({"font:unifont"});
        services_ = std::make_shared<ui::foundation::TextServices>(fonts);
        lookup_ = std::make_shared<ui::resources::ResourceLookup>(std::make_shared<platform::files::PosixFileSystem>(),
                                                                  ORV_BUNDLE_DIR, [](std::string_view) {});
    }

    // Composes `content` under them.
    void provide(const std::function<void()>& content) const {
        ui::runtime::CompositionLocalProvider({ui::foundation::LocalTextServices.provides(services_),
                                               ui::foundation::LocalResourceLookup.provides(lookup_)},
                                              [&] {
                                                  design::theme::OrveltideTheme(
                                                      true, design::theme::OrvelFrameStyle::Classic(),
                                                      design::theme::OrvelFontStyle::Classic(), content);
                                              });
    }

  private:
    std::shared_ptr<ui::foundation::TextServices> services_;
    std::shared_ptr<ui::resources::ResourceLookup> lookup_;
};

// The semantics nodes of a window's content (unmerged), found through the scene that composes it.
class WindowNodes {
  public:
    using Node = ui::semantics::SemanticsNode;

    // Called in the window's content.
    void capture() { layers_ = ui::layout::LocalLayerHost.current(); }

    std::vector<Node> all() const {
        auto* scene = dynamic_cast<ui::layout::ComposeScene*>(layers_);
        return scene ? ui::semantics::buildSemanticsTree(*scene->root(), ui::semantics::TreeMode::UNMERGED)
                     : std::vector<Node>{};
    }
    std::optional<Node> find(const std::function<bool(const Node&)>& match) const {
        for (const Node& node : all())
            if (match(node))
                return node;
        return std::nullopt;
    }
    // A node shows `text` at least in part.
    bool showing(const std::string& text) const {
        return find([&](const Node& n) { return n.config.text == text && !n.visibleBoundsInRoot.isEmpty(); })
            .has_value();
    }
    std::optional<Node> described(const std::string& description) const {
        return find([&](const Node& n) { return n.config.contentDescription == description; });
    }
    // Text, description and visible width of each node, for failure messages.
    std::string listing() const {
        std::string out;
        for (const Node& n : all())
            out += n.config.text.value_or("-") + " | " + n.config.contentDescription.value_or("-") + " | " +
                   std::to_string(n.visibleBoundsInRoot.width()) + "\n";
        return out;
    }

  private:
    ui::layout::LayerHost* layers_ = nullptr;
};

// A left click `across` the width of `r`, in the middle of its height.
inline void click(const ui::unit::IntRect& r, float across = 0.5f) {
    const int x = r.left + static_cast<int>(static_cast<float>(r.width()) * across);
    const int y = (r.top + r.bottom) / 2;
    ui::window::testing::pushButton(SDL_MOUSEBUTTONDOWN, x, y);
    ui::window::testing::pushButton(SDL_MOUSEBUTTONUP, x, y);
}

}  // namespace orv::feature::player::testing
