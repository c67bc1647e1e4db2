#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/runtime/Composer.hpp"

namespace orv::ui::navigation {

// Wraps the content of every entry the display shows (`decorate`, given the entry's content key), and hears when
// an element has left the stack (`onPop`, after the composition that disposed its content).
struct NavEntryDecorator {
    std::function<void(const std::string& contentKey, const std::function<void()>& content)> decorate;
    std::function<void(const std::string& contentKey)> onPop;
};

// Each entry's remembered saved state (rememberSaveable inside its content) in one holder of this call site: kept
// while the element is on the stack, also while its content is not shown or is shown in another scene; dropped
// when it is popped.
NavEntryDecorator rememberSaveableStateNavEntryDecorator(const runtime::Site& site = runtime::Site::current());
// A view-model store per element (LocalViewModelStoreOwner inside its content): made when the entry is first
// shown, cleared when the element is popped or this call site leaves the composition.
NavEntryDecorator rememberViewModelStoreNavEntryDecorator(const runtime::Site& site = runtime::Site::current());

namespace detail {
// Composes `content` inside the decorators, the first outermost.
void decorate(const std::vector<NavEntryDecorator>& decorators, const std::string& contentKey,
              const std::function<void()>& content, size_t from = 0);
}  // namespace detail

}  // namespace orv::ui::navigation
