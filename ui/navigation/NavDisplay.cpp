// NavDisplay's key-free part. The tracker remembers the content keys shown last time; after each composition of
// the display (a side effect, so after the clean-ups of disposed content), the keys gone from the stack are told
// to the decorators, innermost first.
#include "ui/navigation/NavDisplay.hpp"

#include <algorithm>
#include <memory>

#include "ui/input/BackHandler.hpp"
#include "ui/layout/Box.hpp"
#include "ui/runtime/Effects.hpp"

namespace orv::ui::navigation {

namespace detail {

namespace {
struct Tracker {
    std::vector<std::string> shown;
};
}  // namespace

void showScene(ShownScene scene) {
    input::BackHandler(scene.canGoBack, std::move(scene.onBack), input::BackLayer::NAVIGATION);
    layout::Box(scene.modifier, layout::BoxOptions{.contentAlignment = scene.contentAlignment}, [&] {
        runtime::detail::GroupScope sceneGroup(runtime::Site::current(), scene.sceneKey);
        scene.content();
    });
    auto tracker = runtime::remember([] { return std::make_shared<Tracker>(); });
    runtime::SideEffect([tracker, keys = std::move(scene.contentKeys), decorators = std::move(scene.decorators)] {
        for (const auto& key : tracker->shown) {
            if (std::find(keys.begin(), keys.end(), key) != keys.end())
                continue;
            for (auto it = decorators.rbegin(); it != decorators.rend(); ++it) {
                if (it->onPop)
                    it->onPop(key);
            }
        }
        tracker->shown = keys;
    });
}

std::vector<NavEntryDecorator> defaultEntryDecorators() {
    return {rememberSaveableStateNavEntryDecorator(), rememberViewModelStoreNavEntryDecorator()};
}

}  // namespace detail

}  // namespace orv::ui::navigation
