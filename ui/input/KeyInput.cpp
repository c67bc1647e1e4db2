// Key dispatch: the path from the root to the node carrying the focused target (found by walking the tree), the key
// elements of its nodes in chain order, previews forwards and handlers backwards.
#include "ui/input/KeyInput.hpp"

#include <vector>

namespace orv::ui::input {

namespace {

class KeyInputElement final : public layout::AttachedElement {
  public:
    KeyInputElement(bool preview, std::function<bool(const KeyEvent&)> onEvent)
        : preview(preview), onEvent(std::move(onEvent)) {}
    void attach(std::shared_ptr<layout::ElementState>&, const layout::AttachContext&) const override {}
    bool preview;
    std::function<bool(const KeyEvent&)> onEvent;
};

bool holdsTarget(const layout::LayoutNode& node, const FocusTarget& target) {
    for (const auto& element : node.modifier().elements()) {
        if (element->kind() != layout::ModifierElement::Kind::POINTER_INPUT)
            continue;
        auto* focusTarget = dynamic_cast<const FocusTargetElement*>(element.get());
        if (focusTarget && focusTarget->target.get() == &target)
            return true;
    }
    return false;
}

// Appends the nodes from `node` down to the one holding `target`; false (nothing kept) when it is not below.
bool pathTo(const layout::LayoutNode& node, const FocusTarget& target, std::vector<const layout::LayoutNode*>& path) {
    path.push_back(&node);
    if (holdsTarget(node, target))
        return true;
    for (const auto& child : node.children()) {
        if (pathTo(*child, target, path))
            return true;
    }
    path.pop_back();
    return false;
}

}  // namespace

layout::Modifier onKeyEvent(std::function<bool(const KeyEvent&)> onEvent) {
    return layout::Modifier().then(std::make_shared<const KeyInputElement>(false, std::move(onEvent)));
}

layout::Modifier onPreviewKeyEvent(std::function<bool(const KeyEvent&)> onEvent) {
    return layout::Modifier().then(std::make_shared<const KeyInputElement>(true, std::move(onEvent)));
}

bool KeyInputDispatcher::sendKey(const KeyEvent& event) {
    std::vector<std::shared_ptr<const layout::ModifierElement>> handlers;
    auto target = focus_.focused();
    std::vector<const layout::LayoutNode*> path;
    if (target && scene_.root() && pathTo(*scene_.root(), *target, path)) {
        for (const layout::LayoutNode* node : path) {
            for (const auto& element : node->modifier().elements()) {
                if (dynamic_cast<const KeyInputElement*>(element.get()))
                    handlers.push_back(element);
            }
        }
    }
    for (const auto& element : handlers) {
        const auto& key = static_cast<const KeyInputElement&>(*element);
        if (key.preview && key.onEvent(event))
            return true;
    }
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        const auto& key = static_cast<const KeyInputElement&>(**it);
        if (!key.preview && key.onEvent(event))
            return true;
    }
    if (event.isDown() && !event.repeat && (event.key == Key::ESCAPE || event.key == Key::BACK))
        return back_.onBackPressed();
    return false;
}

bool KeyInputDispatcher::sendText(const TextInputEvent& event) {
    auto target = focus_.focused();
    if (!target || !target->onTextInput)
        return false;
    auto onTextInput = target->onTextInput;
    onTextInput(event);
    return true;
}

}  // namespace orv::ui::input
