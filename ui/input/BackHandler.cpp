// BackDispatcher: a list of weakly held handlers in registration order. A handler leaves when its owner (the
// BackHandler's remembered slot) drops it; expired entries are swept on the next registration or press.
#include "ui/input/BackHandler.hpp"

#include <algorithm>

namespace orv::ui::input {

std::shared_ptr<BackDispatcher::Handler> BackDispatcher::registerHandler(BackLayer layer) {
    std::erase_if(handlers_, [](const auto& h) { return h.expired(); });
    auto handler = std::make_shared<Handler>(Handler{layer, true, {}, nextOrder_++});
    handlers_.push_back(handler);
    return handler;
}

std::shared_ptr<BackDispatcher::Handler> BackDispatcher::topmost() const {
    std::shared_ptr<Handler> best;
    for (const auto& weak : handlers_) {
        auto h = weak.lock();
        if (!h || !h->enabled || !h->onBack)
            continue;
        if (!best || h->layer > best->layer || (h->layer == best->layer && h->order > best->order))
            best = h;
    }
    return best;
}

bool BackDispatcher::onBackPressed() {
    std::erase_if(handlers_, [](const auto& h) { return h.expired(); });
    auto handler = topmost();
    if (!handler)
        return false;
    auto onBack = handler->onBack;
    onBack();
    return true;
}

void BackHandler(bool enabled, std::function<void()> onBack, BackLayer layer, const runtime::Site& site) {
    BackDispatcher* dispatcher = LocalBackDispatcher.current();
    auto& handler = runtime::remember([&] { return dispatcher->registerHandler(layer); }, site);
    handler->layer = layer;
    handler->enabled = enabled;
    handler->onBack = std::move(onBack);
}

}  // namespace orv::ui::input
