// Key dispatch: the path from a root (a layer's or the main content's) to the node carrying the focused target
// (found by walking the tree), the key elements of its nodes in chain order, previews forwards and handlers
// backwards; then the keys that move the focus.
#include "ui/input/KeyInput.hpp"

#include <algorithm>
#include <vector>

#include "ui/input/FocusTraversal.hpp"
#include "ui/input/KeyScrolling.hpp"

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

// Runs the click its semantics give the node; false when they give none.
bool clickThroughSemantics(const layout::LayoutNode& node) {
    layout::SemanticsConfiguration said;
    for (const auto& element : node.modifier().elements()) {
        if (element->kind() == layout::ModifierElement::Kind::SEMANTICS)
            static_cast<const layout::SemanticsElement&>(*element).apply(said);
    }
    return said.onClick && !said.disabled && said.onClick();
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
    // While a layer has the keyboard (a dialog), the screen below gets no key: an element focused there is passed
    // over, the arrows move nothing, and the window's own keys wait until the layer is gone.
    const layout::LayoutNode* modal = keyboardLayer(scene_);
    auto target = focus_.focused();
    std::vector<const layout::LayoutNode*> path;
    if (target)
        path = modal ? pathToTarget(*modal, *target) : pathToTarget(scene_, *target);
    if (modal && path.empty())
        target = nullptr;
    for (const layout::LayoutNode* node : path) {
        for (const auto& element : node->modifier().elements()) {
            if (dynamic_cast<const KeyInputElement*>(element.get()))
                handlers.push_back(element);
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
    // In a radio group Space chooses the focused choice, as Enter does; its release is taken too.
    const KeyboardModifiers& m = event.modifiers;
    if (target && event.key == Key::SPACE && !m.shift && !m.ctrl && !m.alt && !m.meta && !path.empty() &&
        inRadioGroup(scene_, *target)) {
        if (event.isDown() && !event.repeat)
            clickThroughSemantics(*path.back());
        return true;
    }
    if (event.isDown() && moveFocusByKey(event, modal && !target))
        return true;
    if (!modal && !(target && target->onTextInput) && windowKeys_.dispatch(event))
        return true;
    if (event.isDown() && !event.repeat && (event.key == Key::ESCAPE || event.key == Key::BACK))
        return back_.onBackPressed();
    return false;
}

std::shared_ptr<WindowKeyHandlers::OnKey> WindowKeyHandlers::registerHandler() {
    std::erase_if(handlers_, [](const auto& h) { return h.expired(); });
    auto handler = std::make_shared<OnKey>();
    handlers_.push_back(handler);
    return handler;
}

bool WindowKeyHandlers::dispatch(const KeyEvent& event) {
    std::erase_if(handlers_, [](const auto& h) { return h.expired(); });
    auto handlers = handlers_;
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        auto handler = it->lock();
        if (handler && *handler && (*handler)(event))
            return true;
    }
    return false;
}

void WindowKeyHandler(WindowKeyHandlers::OnKey onKey, const runtime::Site& site) {
    // A scene without a keyboard (a benchmark's) has no window keys.
    WindowKeyHandlers* handlers = detail::providedValue(LocalWindowKeyHandlers).value_or(nullptr);
    auto& handler = runtime::remember(
        [&] { return handlers ? handlers->registerHandler() : std::make_shared<WindowKeyHandlers::OnKey>(); }, site);
    *handler = std::move(onKey);
}

bool KeyInputDispatcher::moveFocusByKey(const KeyEvent& event, bool focusBelowLayer) {
    using layout::ScrollKeyMove;
    const KeyboardModifiers& m = event.modifiers;
    if (m.alt || m.meta)
        return false;
    const bool ends = event.key == Key::HOME || event.key == Key::END;
    const ScrollKeyMove toEnd = event.key == Key::END ? ScrollKeyMove::END : ScrollKeyMove::START;
    // A text field keeps Home and End for its own line.
    const bool inTextField = focus_.focused() && focus_.focused()->onTextInput;
    if (m.ctrl) {
        // Ctrl+Home and Ctrl+End: the page's top and foot, also from a row of choices.
        return ends && !m.shift && !focusBelowLayer && !inTextField && scrollByKey(scene_, focus_, toEnd);
    }
    if (event.key == Key::TAB) {
        moveFocus(scene_, focus_, !m.shift);
        return true;
    }
    if (focusBelowLayer || m.shift)
        return false;
    switch (event.key) {
        case Key::LEFT:
        case Key::RIGHT:
            return moveFocusInGroup(scene_, focus_, FocusGroupAxis::HORIZONTAL, event.key == Key::RIGHT);
        case Key::UP:
        case Key::DOWN:
            return moveFocusInGroup(scene_, focus_, FocusGroupAxis::VERTICAL, event.key == Key::DOWN);
        case Key::HOME:
        case Key::END:
            return moveFocusToGroupEnd(scene_, focus_, event.key == Key::END) ||
                   (!inTextField && scrollByKey(scene_, focus_, toEnd));
        case Key::PAGE_UP:
        case Key::PAGE_DOWN:
            return scrollByKey(scene_, focus_,
                               event.key == Key::PAGE_DOWN ? ScrollKeyMove::PAGE_ON : ScrollKeyMove::PAGE_BACK);
        default:
            return false;
    }
}

bool KeyInputDispatcher::sendText(const TextInputEvent& event) {
    auto target = focus_.focused();
    if (!target || !target->onTextInput)
        return false;
    if (const layout::LayoutNode* modal = keyboardLayer(scene_); modal && pathToTarget(*modal, *target).empty())
        return false;
    auto onTextInput = target->onTextInput;
    onTextInput(event);
    return true;
}

}  // namespace orv::ui::input
