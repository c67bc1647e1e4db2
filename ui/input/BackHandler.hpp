#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ui/runtime/CompositionLocal.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::ui::input {

// Who may take a back press, lowest first: the topmost layer with an enabled handler takes it.
enum class BackLayer { NAVIGATION, DIALOG, POPUP };

// Delivers back presses (Escape, the mouse's back button) to one handler: the enabled one of the highest layer,
// and of those the one registered last (the innermost content). Thread affinity: main thread only.
class BackDispatcher {
  public:
    struct Handler {
        BackLayer layer = BackLayer::NAVIGATION;
        bool enabled = true;
        std::function<void()> onBack;
        uint64_t order = 0;
    };

    // The handler stays registered while the returned handle lives.
    std::shared_ptr<Handler> registerHandler(BackLayer layer);
    // Calls the topmost enabled handler; false when there is none.
    bool onBackPressed();
    bool hasEnabledHandler() const { return topmost() != nullptr; }

  private:
    std::shared_ptr<Handler> topmost() const;

    std::vector<std::weak_ptr<Handler>> handlers_;
    uint64_t nextOrder_ = 0;
};

inline const runtime::CompositionLocal<BackDispatcher*> LocalBackDispatcher =
    runtime::compositionLocalWithError<BackDispatcher*>("No back dispatcher is provided to this composition");

// While in the composition and `enabled`, back presses in `layer` call `onBack` (the latest one given).
void BackHandler(bool enabled, std::function<void()> onBack, BackLayer layer = BackLayer::NAVIGATION,
                 const runtime::Site& site = runtime::Site::current());

}  // namespace orv::ui::input
