// ComposeTester: owns a test main dispatcher and a scene. waitForIdle() alternates runUntilIdle() and render()
// at the current virtual time until neither has work; advanceFrame() moves the clock first. Destruction disposes
// the scene (effects cancelled) and drains what the cancellation left to run.
#include "ui/test/ComposeTester.hpp"

#include <stdexcept>

#include "platform/errors/StateError.hpp"
#include "ui/image/PngEncoder.hpp"

namespace orv::ui::test {

ComposeTester::ComposeTester(ComposeTestOptions options)
    : main_(platform::concurrent::MainDispatcher::forTests()),
      options_(options),
      scene_(std::make_unique<layout::ComposeScene>(
          main_, layout::SceneOptions{options.width, options.height, options.density, options.background})) {}

ComposeTester::~ComposeTester() {
    scene_.reset();
    main_->runUntilIdle();
}

void ComposeTester::setContent(std::function<void()> content) {
    scene_->setContent(std::move(content));
    waitForIdle();
}

int64_t ComposeTester::nowMs() const { return main_->clock().nowMs(); }

void ComposeTester::waitForIdle() {
    for (int frame = 0; frame < 100; ++frame) {
        main_->runUntilIdle();
        if (!scene_->hasInvalidations()) return;
        scene_->render(nowMs());
    }
    throw platform::errors::StateError("The scene did not become idle within 100 frames");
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
        if (scene_->needsFrame()) scene_->render(nowMs());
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
            if (element->kind() != layout::ModifierElement::Kind::SEMANTICS) continue;
            auto* semantics = static_cast<const layout::SemanticsElement*>(element);
            if (!info) info.emplace(SemanticsNodeInfo{unit::IntRect::of(origin, coordinator->size()), {}});
            semantics->apply(info->config);
        }
    }
    if (info) out.push_back(std::move(*info));
    for (const auto& child : node.children()) collect(*child, origin, out);
}
}  // namespace

std::vector<SemanticsNodeInfo> ComposeTester::semanticsNodes() const {
    std::vector<SemanticsNodeInfo> out;
    if (scene_->root()) collect(*scene_->root(), {}, out);
    return out;
}

std::vector<SemanticsNodeInfo> ComposeTester::onAllNodesWithTag(const std::string& tag) const {
    std::vector<SemanticsNodeInfo> out;
    for (auto& n : semanticsNodes()) {
        if (n.config.testTag == tag) out.push_back(std::move(n));
    }
    return out;
}

SemanticsNodeInfo ComposeTester::onNodeWithTag(const std::string& tag) const {
    auto found = onAllNodesWithTag(tag);
    if (found.size() != 1)
        throw std::runtime_error("Expected exactly one node tagged '" + tag + "', found " + std::to_string(found.size()));
    return found.front();
}

std::vector<uint8_t> ComposeTester::capturePng() const {
    const auto& image = captureToImage();
    return image::encodePng({image.width(), image.height(), {image.rgba().begin(), image.rgba().end()}});
}

std::string asciiPicture(const graphics::ImageBitmap& image, const std::vector<std::pair<graphics::Color, char>>& legend,
                         unit::IntRect area) {
    if (area.isEmpty()) area = {0, 0, image.width(), image.height()};
    std::string out;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            graphics::Color c = image.pixel(x, y);
            char ch = c.alpha() == 0 ? '.' : '?';
            for (const auto& [color, letter] : legend) {
                if (color == c) ch = letter;
            }
            out += ch;
        }
        out += '\n';
    }
    return out;
}

}  // namespace orv::ui::test
