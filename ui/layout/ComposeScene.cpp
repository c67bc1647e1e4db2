// ComposeScene: one frame = frame clock, composition, layout, drawing.
//
// render() first wakes the coroutines waiting for a frame and runs the main dispatcher's pending tasks (so their
// state writes land in this frame). Then, up to a bound, it recomposes while the composition is invalid (which
// rebuilds root_) and lays out while a recomposition happened or layout is invalid; layout may write state read by
// composition (BoxWithConstraints, onSizeChanged callbacks), hence the loop. Last it draws when drawing is
// invalid. After the last layout pass, attached elements (pointer input) get their bounds and their states, kept
// in the nodes' memory; a state whose element left its chain position is dropped. Whether a frame is needed is
// read from the composition's invalid phases and the frame clock's waiters; the composition's invalidation
// callback is left to the window host (to wake its loop).
#include "ui/layout/ComposeScene.hpp"

#include "ui/layout/Box.hpp"
#include "ui/layout/Layout.hpp"

namespace orv::ui::layout {

namespace {
constexpr int MAX_PASSES_PER_FRAME = 8;
}

ComposeScene::ComposeScene(std::shared_ptr<platform::concurrent::MainDispatcher> main, SceneOptions options)
    : main_(std::move(main)),
      options_(options),
      canvas_(std::make_unique<graphics::Canvas>(options.width, options.height)),
      composition_(std::make_unique<runtime::Composition>(main_)) {
}

ComposeScene::~ComposeScene() { composition_->dispose(); }

void ComposeScene::setContent(std::function<void()> content) {
    content_ = std::move(content);
    composition_->setContent([this] {
        auto& root = *root_;
        detail::NodeParentScope scope(root, options_.density);
        runtime::CompositionLocalProvider({LocalDensity.provides(options_.density)}, content_);
    });
}

void ComposeScene::resize(int width, int height) {
    options_.width = width;
    options_.height = height;
    canvas_ = std::make_unique<graphics::Canvas>(width, height);
    composition_->invalidate(runtime::Phase::LAYOUT);
}

void ComposeScene::setDensity(unit::Density density) {
    if (density == options_.density) return;
    options_.density = density;
    composition_->invalidate(runtime::Phase::COMPOSITION);
}

bool ComposeScene::hasInvalidations() const {
    using runtime::Phase;
    return !root_ || composition_->isInvalid(Phase::COMPOSITION) || composition_->isInvalid(Phase::LAYOUT) ||
           composition_->isInvalid(Phase::DRAW);
}

bool ComposeScene::needsFrame() const { return hasInvalidations() || composition_->frameClock()->hasAwaiters(); }

void ComposeScene::rebuild() {
    root_ = std::make_unique<LayoutNode>(Modifier(), boxMeasurePolicy({}), options_.density);
    if (!composition_->recomposeIfNeeded()) return;
    layoutNeeded_ = true;
}

bool ComposeScene::render(int64_t frameTimeMs) {
    auto clock = composition_->frameClock();
    if (clock->hasAwaiters()) clock->sendFrame(frameTimeMs);
    main_->runPending();
    bool laidOut = false;
    for (int pass = 0; pass < MAX_PASSES_PER_FRAME; ++pass) {
        bool work = false;
        if (composition_->isInvalid(runtime::Phase::COMPOSITION) || !root_) {
            auto previous = std::move(root_);
            rebuild();
            if (!layoutNeeded_ && previous) root_ = std::move(previous);
            work = true;
        }
        if (layoutNeeded_ || composition_->isInvalid(runtime::Phase::LAYOUT)) {
            layoutNeeded_ = false;
            composition_->observe(runtime::Phase::LAYOUT, [this] { measureAndPlace(); });
            reportSizes(*root_);
            work = true;
            laidOut = true;
        }
        if (!work) break;
    }
    if (laidOut) attachElements(*root_, {});
    bool drew = false;
    if (composition_->isInvalid(runtime::Phase::DRAW)) {
        composition_->observe(runtime::Phase::DRAW, [this] { draw(); });
        drew = true;
    }
    return drew;
}

void ComposeScene::measureAndPlace() {
    ++layouts_;
    root_->outer().measure(unit::Constraints{0, options_.width, 0, options_.height});
    PlacementScope at;
    at.place(root_->outer(), 0, 0);
}

void ComposeScene::draw() {
    ++draws_;
    canvas_->clear(options_.background);
    root_->outer().draw(*canvas_, options_.density);
}

void ComposeScene::reportSizes(const LayoutNode& node) {
    for (const auto& coordinator : node.coordinators()) {
        for (const auto& [index, element] : coordinator->attached()) {
            if (element->kind() != ModifierElement::Kind::SIZE_CHANGED || !node.memory) continue;
            auto* e = static_cast<const OnSizeChangedElement*>(element);
            auto& reported = node.memory->reportedSizes;
            auto it = reported.find(index);
            if (it != reported.end() && it->second == coordinator->size()) continue;
            reported[index] = coordinator->size();
            e->onSizeChanged(coordinator->size());
        }
    }
    for (const auto& child : node.children()) reportSizes(*child);
}

void ComposeScene::attachElements(const LayoutNode& node, unit::IntOffset parentOrigin) {
    unit::IntOffset origin = parentOrigin;
    std::map<size_t, std::shared_ptr<ElementState>> kept;
    for (const auto& coordinator : node.coordinators()) {
        origin = origin + coordinator->position();
        for (const auto& [index, element] : coordinator->attached()) {
            if (element->kind() != ModifierElement::Kind::POINTER_INPUT || !node.memory) continue;
            auto& states = node.memory->elementStates;
            auto state = states.count(index) ? states[index] : nullptr;
            AttachContext context{unit::IntRect::of(origin, coordinator->size()), options_.density,
                                  composition_->effectScope()};
            static_cast<const AttachedElement*>(element)->attach(state, context);
            kept[index] = std::move(state);
        }
    }
    // States of elements no longer in the chain are dropped (their work is cancelled).
    if (node.memory) node.memory->elementStates = std::move(kept);
    for (const auto& child : node.children()) attachElements(*child, origin);
}

}  // namespace orv::ui::layout
