// ComposeTester: owns a test main dispatcher, a scene and the window environment its content gets. waitForIdle()
// alternates runUntilIdle() and render() at the current virtual time until neither has work; advanceFrame() moves
// the clock first. Destruction closes the window (its lifecycle ends), disposes the scene (effects cancelled) and
// drains what the cancellation left to run.
#include "ui/test/ComposeTester.hpp"

#include <stdexcept>

#include "platform/errors/StateError.hpp"
#include "platform/text/Utf16.hpp"
#include "ui/image/PngEncoder.hpp"
#include "ui/scroll/BringIntoView.hpp"

namespace orv::ui::test {

ComposeTester::ComposeTester(ComposeTestOptions options)
    : main_(platform::concurrent::MainDispatcher::forTests()),
      options_(options),
      scene_(std::make_unique<layout::ComposeScene>(
          main_, layout::SceneOptions{options.width, options.height, options.density, options.background})) {}

ComposeTester::~ComposeTester() {
    environment_.windowLifecycle().close();
    scene_.reset();
    environment_.viewModelStore().clear();
    main_->runUntilIdle();
}

void ComposeTester::setContent(std::function<void()> content) {
    scene_->setContent([this, content = std::move(content)] {
        environment_.provideLocals([this, &content] {
            runtime::CompositionLocalProvider(
                {input::LocalFocusManager.provides(&focus_), input::LocalClipboard.provides(&clipboard_),
                 input::LocalWindowKeyHandlers.provides(&keys_.windowKeys())},
                content);
        });
    });
    waitForIdle();
}

int64_t ComposeTester::nowMs() const {
    return main_->clock().nowMs();
}

void ComposeTester::waitForIdle() {
    for (int frame = 0; frame < 100; ++frame) {
        main_->runUntilIdle();
        if (!scene_->hasInvalidations())
            return;
        scene_->render(nowMs());
    }
    throw platform::errors::StateError("The scene did not become idle within 100 frames");
}

void ComposeTester::setWindowVisible(bool visible) {
    environment_.windowLifecycle().setShown(visible);
    waitForIdle();
}

void ComposeTester::setWindowFocused(bool focused) {
    environment_.windowLifecycle().setFocused(focused);
    focus_.windowFocusChanged(focused);
    waitForIdle();
}

void ComposeTester::setSystemDarkTheme(bool dark) {
    environment_.setSystemDarkTheme(dark);
    waitForIdle();
}

void ComposeTester::advanceFrame() {
    main_->advanceTimeBy(options_.frameIntervalMs);
    scene_->render(nowMs());
    main_->runUntilIdle();
}

void ComposeTester::advanceTimeBy(int64_t ms) {
    while (ms > 0) {
        int64_t step = std::min(ms, options_.frameIntervalMs);
        main_->advanceTimeBy(step);
        ms -= step;
        if (scene_->needsFrame())
            scene_->render(nowMs());
        main_->runUntilIdle();
    }
}

namespace {
void collect(const layout::LayoutNode& node, unit::IntOffset parentOrigin, std::vector<SemanticsNodeInfo>& out) {
    unit::IntOffset origin = parentOrigin;
    std::optional<SemanticsNodeInfo> info;
    for (const auto& coordinator : node.coordinators()) {
        origin = origin + coordinator->position();
        for (const auto& [index, element] : coordinator->attached()) {
            if (element->kind() != layout::ModifierElement::Kind::SEMANTICS)
                continue;
            auto* semantics = static_cast<const layout::SemanticsElement*>(element);
            if (!info)
                info.emplace(SemanticsNodeInfo{unit::IntRect::of(origin, coordinator->size()), {}});
            semantics->apply(info->config);
        }
    }
    if (info)
        out.push_back(std::move(*info));
    for (const auto& child : node.children())
        collect(*child, origin, out);
}
}  // namespace

std::vector<SemanticsNodeInfo> ComposeTester::semanticsNodes() const {
    std::vector<SemanticsNodeInfo> out;
    if (scene_->root())
        collect(*scene_->root(), {}, out);
    for (const auto& layer : scene_->layers())
        collect(*layer, {}, out);
    return out;
}

std::vector<SemanticsNodeInfo> ComposeTester::onAllNodesWithTag(const std::string& tag) const {
    std::vector<SemanticsNodeInfo> out;
    for (auto& n : semanticsNodes()) {
        if (n.config.testTag == tag)
            out.push_back(std::move(n));
    }
    return out;
}

SemanticsNodeInfo ComposeTester::onNodeWithTag(const std::string& tag) const {
    auto found = onAllNodesWithTag(tag);
    if (found.size() != 1)
        throw std::runtime_error("Expected exactly one node tagged '" + tag + "', found " +
                                 std::to_string(found.size()));
    return found.front();
}

std::vector<SemanticsNodeInfo> ComposeTester::onAllNodesWithText(const std::string& text, TextMatch match) const {
    std::vector<SemanticsNodeInfo> out;
    for (auto& n : semanticsNodes()) {
        if (!n.config.text)
            continue;
        if (match == TextMatch::EXACT ? *n.config.text == text : n.config.text->find(text) != std::string::npos)
            out.push_back(std::move(n));
    }
    return out;
}

SemanticsNodeInfo ComposeTester::onNodeWithText(const std::string& text, TextMatch match) const {
    auto found = onAllNodesWithText(text, match);
    if (found.size() != 1)
        throw std::runtime_error("Expected exactly one node with the text '" + text + "', found " +
                                 std::to_string(found.size()));
    return found.front();
}

std::vector<semantics::SemanticsNode> ComposeTester::semanticsTree(semantics::TreeMode mode) const {
    if (!scene_->root())
        return {};
    // The layers' trees follow the main one, their ids moved past it.
    auto tree = semantics::buildSemanticsTree(*scene_->root(), mode);
    for (const auto& layer : scene_->layers()) {
        int base = static_cast<int>(tree.size());
        for (auto node : semantics::buildSemanticsTree(*layer, mode)) {
            node.id += base;
            for (int& child : node.children)
                child += base;
            tree.push_back(std::move(node));
        }
    }
    return tree;
}

std::vector<semantics::SemanticsNode> ComposeTester::onAllNodes(const semantics::SemanticsMatcher& matcher,
                                                                semantics::TreeMode mode) const {
    std::vector<semantics::SemanticsNode> out;
    for (auto& n : semanticsTree(mode)) {
        if (matcher.matches(n))
            out.push_back(std::move(n));
    }
    return out;
}

semantics::SemanticsNode ComposeTester::onNode(const semantics::SemanticsMatcher& matcher,
                                               semantics::TreeMode mode) const {
    auto found = onAllNodes(matcher, mode);
    if (found.size() != 1)
        throw std::runtime_error("Expected exactly one node with " + matcher.description + ", found " +
                                 std::to_string(found.size()));
    return found.front();
}

semantics::SemanticsNode ComposeTester::onNodeWithContentDescription(const std::string& description) const {
    return onNode(semantics::hasContentDescription(description));
}

void ComposeTester::sendPointer(const input::PointerInputEvent& event) {
    main_->runUntilIdle();
    pointerInput_->send(event);
    waitForIdle();
}

void ComposeTester::press(input::Offset at) {
    mousePosition_ = at;
    mousePressed_ = true;
    sendPointer({input::PointerEventType::PRESS, {0}, input::PointerType::MOUSE, at, true, nowMs(), {}});
}

void ComposeTester::moveTo(input::Offset at) {
    mousePosition_ = at;
    sendPointer({input::PointerEventType::MOVE, {0}, input::PointerType::MOUSE, at, mousePressed_, nowMs(), {}});
}

void ComposeTester::release(input::Offset at) {
    mousePosition_ = at;
    mousePressed_ = false;
    sendPointer({input::PointerEventType::RELEASE, {0}, input::PointerType::MOUSE, at, false, nowMs(), {}});
}

void ComposeTester::leaveWindow() {
    main_->runUntilIdle();
    pointerInput_->leave(nowMs());
    waitForIdle();
}

void ComposeTester::performClick(const semantics::SemanticsNode& node) {
    auto b = node.visibleBoundsInRoot.intersect({0, 0, options_.width, options_.height});
    if (b.isEmpty())
        throw std::runtime_error("The node is not visible");
    input::Offset centre{static_cast<float>(b.left + b.right) / 2.f, static_cast<float>(b.top + b.bottom) / 2.f};
    press(centre);
    release(centre);
}

void ComposeTester::swipe(input::Offset from, input::Offset to, int64_t ms) {
    constexpr int64_t STEP_MS = 10;
    press(from);
    for (int64_t t = STEP_MS; t <= ms; t += STEP_MS) {
        advanceTimeBy(STEP_MS);
        float f = static_cast<float>(t) / static_cast<float>(ms);
        moveTo({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
    }
    if (ms % STEP_MS != 0) {
        advanceTimeBy(ms % STEP_MS);
        moveTo(to);
    }
    release(to);
}

void ComposeTester::scrollWheel(input::Offset at, float notches, input::KeyboardModifiers modifiers) {
    mousePosition_ = at;
    sendPointer({input::PointerEventType::SCROLL,
                 {0},
                 input::PointerType::MOUSE,
                 at,
                 mousePressed_,
                 nowMs(),
                 input::Offset{0.f, notches},
                 modifiers});
}

void ComposeTester::performScrollTo(const semantics::SemanticsNode& node) {
    for (auto mode : {semantics::TreeMode::MERGED, semantics::TreeMode::UNMERGED}) {
        auto tree = semanticsTree(mode);
        if (node.id >= static_cast<int>(tree.size()) || tree[node.id].boundsInRoot != node.boundsInRoot)
            continue;
        std::vector<int> parent(tree.size(), -1);
        for (const auto& n : tree) {
            for (int child : n.children)
                parent[child] = n.id;
        }
        unit::IntRect rect = node.boundsInRoot;
        for (int p = parent[node.id]; p >= 0; p = parent[p]) {
            const auto& c = tree[p].config;
            if (!c.scrollBy)
                continue;
            const auto& viewport = tree[p].boundsInRoot;
            auto movedBy = [](const std::optional<layout::ScrollAxisRange>& range, int start, int end, int from,
                              int to) { return range ? scroll::leastScrollToShow(start, end, from, to) : 0; };
            int dx = movedBy(c.horizontalScrollAxisRange, rect.left, rect.right, viewport.left, viewport.right);
            int dy = movedBy(c.verticalScrollAxisRange, rect.top, rect.bottom, viewport.top, viewport.bottom);
            if (dx == 0 && dy == 0)
                continue;
            auto valueOf = [](const std::optional<layout::ScrollAxisRange>& range) {
                return range ? static_cast<int>(range->value()) : 0;
            };
            int x = valueOf(c.horizontalScrollAxisRange), y = valueOf(c.verticalScrollAxisRange);
            c.scrollBy(static_cast<float>(dx), static_cast<float>(dy));
            rect = rect.translate(x - valueOf(c.horizontalScrollAxisRange), y - valueOf(c.verticalScrollAxisRange));
        }
        waitForIdle();
        return;
    }
    throw std::runtime_error("The node is no longer in the semantics tree");
}

void ComposeTester::performScrollToIndex(const semantics::SemanticsNode& node, int index) {
    if (!node.config.scrollToIndex)
        throw std::runtime_error("The node has no scroll-to-index action (it is not a lazy list)");
    if (!node.config.scrollToIndex(index))
        throw std::runtime_error("The lazy list has no item at index " + std::to_string(index));
    waitForIdle();
}

void ComposeTester::performScrollToKey(const semantics::SemanticsNode& node, const runtime::AnyKey& key) {
    if (!node.config.indexForKey)
        throw std::runtime_error("The node has no index-for-key property (it is not a lazy list)");
    const int index = node.config.indexForKey(key);
    if (index < 0)
        throw std::runtime_error("The lazy list has no item with that key");
    performScrollToIndex(node, index);
}

bool ComposeTester::performSetProgress(const semantics::SemanticsNode& node, float value) {
    if (!node.config.setProgress)
        return false;
    bool taken = node.config.setProgress(value);
    waitForIdle();
    return taken;
}

bool ComposeTester::performCustomAction(const semantics::SemanticsNode& node, const std::string& label) {
    for (const auto& action : node.config.customActions) {
        if (action.label != label)
            continue;
        bool done = action.action();
        waitForIdle();
        return done;
    }
    return false;
}

bool ComposeTester::pressBack() {
    bool taken = environment_.backDispatcher().onBackPressed();
    waitForIdle();
    return taken;
}

bool ComposeTester::sendKey(const input::KeyEvent& event) {
    main_->runUntilIdle();
    bool taken = keys_.sendKey(event);
    waitForIdle();
    return taken;
}

bool ComposeTester::pressKey(input::Key key, input::KeyboardModifiers modifiers) {
    bool taken = sendKey({key, input::KeyEventType::DOWN, modifiers, false});
    sendKey({key, input::KeyEventType::UP, modifiers, false});
    return taken;
}

bool ComposeTester::typeText(const std::string& text) {
    main_->runUntilIdle();
    bool taken = keys_.sendText({input::TextInputEvent::Kind::COMMIT, text, 0});
    waitForIdle();
    return taken;
}

bool ComposeTester::setComposition(const std::string& text, int cursor) {
    main_->runUntilIdle();
    int at = cursor >= 0 ? cursor : static_cast<int>(platform::text::utf16Length(text));
    bool taken = keys_.sendText({input::TextInputEvent::Kind::COMPOSE, text, at});
    waitForIdle();
    return taken;
}

bool ComposeTester::performKeyboardAction(const semantics::SemanticsNode& node) {
    if (!node.config.onKeyboardAction)
        return false;
    bool taken = node.config.onKeyboardAction();
    waitForIdle();
    return taken;
}

bool ComposeTester::performTextReplacement(const semantics::SemanticsNode& node, const std::string& text) {
    if (!node.config.setText)
        return false;
    bool taken = node.config.setText(text);
    waitForIdle();
    return taken;
}

std::vector<uint8_t> ComposeTester::capturePng() const {
    const auto& image = captureToImage();
    return image::encodePng({image.width(), image.height(), {image.rgba().begin(), image.rgba().end()}});
}

std::string asciiPicture(const graphics::ImageBitmap& image,
                         const std::vector<std::pair<graphics::Color, char>>& legend, unit::IntRect area) {
    if (area.isEmpty())
        area = {0, 0, image.width(), image.height()};
    std::string out;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            graphics::Color c = image.pixel(x, y);
            char ch = c.alpha() == 0 ? '.' : '?';
            for (const auto& [color, letter] : legend) {
                if (color == c)
                    ch = letter;
            }
            out += ch;
        }
        out += '\n';
    }
    return out;
}

std::string scaledPicture(const std::string& picture, int factor) {
    std::string out, row;
    for (char ch : picture) {
        if (ch == '\n') {
            for (int i = 0; i < factor; ++i)
                out += row + '\n';
            row.clear();
        } else {
            row.append(static_cast<size_t>(factor), ch);
        }
    }
    return out;
}

}  // namespace orv::ui::test
