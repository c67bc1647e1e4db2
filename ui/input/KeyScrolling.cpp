// The page keys: the scrolling containers are found through the element states the last layout left in the nodes'
// memories; the focus follows once the scene has laid the moved content out (ComposeScene::afterNextLayout), when
// a list has also composed the items that came into view.
#include "ui/input/KeyScrolling.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "ui/input/FocusTraversal.hpp"

namespace orv::ui::input {

namespace {

using layout::ScrollingContainerState;
using layout::ScrollKeyMove;

std::shared_ptr<ScrollingContainerState> verticalContainerOf(const layout::LayoutNode& node) {
    if (!node.memory)
        return nullptr;
    for (const auto& [index, state] : node.memory->elementStates) {
        auto container = std::dynamic_pointer_cast<ScrollingContainerState>(state);
        if (container && container->scrollsVertically())
            return container;
    }
    return nullptr;
}

int areaOf(const unit::IntRect& r) {
    return std::max(0, r.right - r.left) * std::max(0, r.bottom - r.top);
}

// The container under `node` whose viewport shows the most of the window.
struct Largest {
    std::shared_ptr<ScrollingContainerState> container;
    int area = 0;
};

void findLargest(const layout::LayoutNode& node, unit::IntSize window, Largest& best) {
    if (auto container = verticalContainerOf(node)) {
        const int area = areaOf(container->viewport().intersect({0, 0, window.width, window.height}));
        if (area > best.area)
            best = {std::move(container), area};
    }
    for (const auto& child : node.children())
        findLargest(*child, window, best);
}

const layout::LayoutNode* nodeHolding(const layout::LayoutNode& node, const ScrollingContainerState& container) {
    if (verticalContainerOf(node).get() == &container)
        return &node;
    for (const auto& child : node.children()) {
        if (const layout::LayoutNode* found = nodeHolding(*child, container))
            return found;
    }
    return nullptr;
}

// Where the keyboard is: the layer holding a focus trap, else the main content.
const layout::LayoutNode* keyboardRoot(const layout::ComposeScene& scene) {
    if (const layout::LayoutNode* layer = keyboardLayer(scene))
        return layer;
    return scene.root();
}

bool wholly(const unit::IntRect& r, const unit::IntRect& in) {
    return r.left >= in.left && r.right <= in.right && r.top >= in.top && r.bottom <= in.bottom && r.bottom > r.top;
}

// Once laid out: the focus to an element wholly in the container's view, as the move asks.
void follow(layout::ComposeScene& scene, FocusManager& focus, const std::weak_ptr<ScrollingContainerState>& weak,
            ScrollKeyMove move, int moved) {
    auto container = weak.lock();
    const layout::LayoutNode* node = nullptr;
    if (container) {
        for (const auto& layer : scene.layers()) {
            if (!node)
                node = nodeHolding(*layer, *container);
        }
        if (!node && scene.root())
            node = nodeHolding(*scene.root(), *container);
    }
    if (!node)
        return;
    const unit::IntRect view = container->viewport();
    std::vector<std::shared_ptr<FocusTarget>> inView;
    for (auto& target : focusOrder(*node, scene.windowSize(), focus.focused().get())) {
        if (wholly(target->boundsInRoot(), view))
            inView.push_back(std::move(target));
    }
    if (inView.empty())
        return;
    std::shared_ptr<FocusTarget> next = inView.front();
    if (move == ScrollKeyMove::END || (move == ScrollKeyMove::PAGE_ON && moved == 0)) {
        next = inView.back();
    } else if (move == ScrollKeyMove::PAGE_ON) {
        // The first that came into view: below where the viewport's foot was before the move.
        const int oldFoot = view.bottom - moved;
        next = inView.back();
        for (const auto& target : inView) {
            if (target->boundsInRoot().top >= oldFoot) {
                next = target;
                break;
            }
        }
    }
    focus.requestFocus(next);
}

}  // namespace

bool scrollByKey(layout::ComposeScene& scene, FocusManager& focus, ScrollKeyMove move) {
    const layout::LayoutNode* root = keyboardRoot(scene);
    if (!root)
        return false;
    std::shared_ptr<ScrollingContainerState> container;
    if (const auto& focused = focus.focused()) {
        const auto path = keyboardLayer(scene) ? pathToTarget(*root, *focused) : pathToTarget(scene, *focused);
        for (auto it = path.rbegin(); it != path.rend() && !container; ++it)
            container = verticalContainerOf(**it);
    }
    if (!container) {
        Largest largest;
        findLargest(*root, scene.windowSize(), largest);
        container = largest.container;
    }
    if (!container)
        return false;
    const int moved = container->scrollByKey(move);
    scene.afterNextLayout([&scene, &focus, weak = std::weak_ptr<ScrollingContainerState>(container), move, moved] {
        follow(scene, focus, weak, move, moved);
    });
    return true;
}

}  // namespace orv::ui::input
