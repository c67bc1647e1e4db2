#include "ui/runtime/AfterTheFirstFrame.hpp"

#include "ui/runtime/Effects.hpp"
#include "ui/runtime/MutableState.hpp"

namespace orv::ui::runtime {

namespace {

platform::concurrent::Task<void> markLater(MutableState<bool> later) {
    later.setValue(true);
    co_return;
}

}  // namespace

bool afterTheFirstFrame(const Site& site) {
    detail::GroupScope scope(site);
    const MutableState<bool>& later = remember([] { return MutableState<bool>(false); });
    if (later.value())
        return true;
    LaunchedEffect(0, markLater(later));
    return false;
}

}  // namespace orv::ui::runtime
