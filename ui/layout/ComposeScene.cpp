// ComposeScene: one frame = frame clock, composition, layout, drawing.
//
// The root node lives across recompositions (as long as the density); each recomposition emits its children again,
// reusing the nodes that keep their shape. render() first wakes the coroutines waiting for a frame and runs the main
// dispatcher's pending tasks (so their state writes land in this frame). Then, up to a bound, it recomposes while
// the composition is invalid (which re-emits the tree under root_) and lays out while a recomposition happened or
// layout is invalid; layout may write state read by composition (BoxWithConstraints, onSizeChanged and
// onGloballyPositioned callbacks), hence the loop. Last it draws when drawing is invalid. After the last layout pass,
// attached elements (pointer input) get their bounds, their states, kept in the nodes' memory, and the states further
// out (their containers); a state whose element left its chain position is dropped. The walks after a layout pass
// (size and position reports, attaching) enter only the subtrees holding their kind of element; attaching also
// leaves in each node's memory where the pointer input below it takes events, which the hit test prunes by. Whether
// a frame is needed is read from the composition's invalid phases and the frame clock's waiters; the composition's
// invalidation callback is left to the window host (to wake its loop).
#include "ui/layout/ComposeScene.hpp"

#include <algorithm>
#include <unordered_set>

#include "ui/layout/Box.hpp"
#include "ui/layout/GloballyPositioned.hpp"
#include "ui/layout/Layout.hpp"

namespace orv::ui::layout {

namespace {
constexpr int MAX_PASSES_PER_FRAME = 8;
}

ComposeScene::ComposeScene(std::shared_ptr<platform::concurrent::MainDispatcher> main, SceneOptions options)
    : main_(std::move(main)),
      options_(options),
      rootPolicy_(boxMeasurePolicy({})),
      canvas_(std::make_unique<graphics::Canvas>(options.width, options.height)),
      composition_(std::make_unique<runtime::Composition>(main_)) {}

ComposeScene::~ComposeScene() {
    composition_->dispose();
}

void ComposeScene::setContent(std::function<void()> content) {
    content_ = std::move(content);
    composition_->setContent([this] {
        auto& root = *root_;
        root.reuse(Modifier(), rootPolicy_);
        {
            detail::NodeParentScope scope(root, options_.density);
            runtime::CompositionLocalProvider(
                {LocalDensity.provides(options_.density), LocalLayerHost.provides(static_cast<LayerHost*>(this))},
                content_);
        }
        root.finishComposition();
    });
}

void ComposeScene::addLayer(std::shared_ptr<LayoutNode> layer) {
    if (std::find(layers_.begin(), layers_.end(), layer) != layers_.end())
        return;
    layers_.push_back(std::move(layer));
    treeChanged_ = true;
}

void ComposeScene::removeLayer(const LayoutNode& layer) {
    // What it painted is damaged by the next drawing, as for any node that left.
    std::erase_if(layers_, [&](const auto& l) { return l.get() == &layer; });
    treeChanged_ = true;
}

void ComposeScene::resize(int width, int height) {
    options_.width = width;
    options_.height = height;
    canvas_ = std::make_unique<graphics::Canvas>(width, height);
    fullRedraw_ = true;
    resized_ = true;
    composition_->invalidate(runtime::Phase::LAYOUT);
}

void ComposeScene::setDensity(unit::Density density) {
    if (density == options_.density)
        return;
    options_.density = density;
    fullRedraw_ = true;
    composition_->invalidate(runtime::Phase::COMPOSITION);
}

bool ComposeScene::hasInvalidations() const {
    using runtime::Phase;
    return !root_ || !afterLayout_.empty() || composition_->isInvalid(Phase::COMPOSITION) ||
           composition_->isInvalid(Phase::LAYOUT) || composition_->isInvalid(Phase::DRAW);
}

bool ComposeScene::needsFrame() const {
    return hasInvalidations() || composition_->frameClock()->hasAwaiters();
}

void ComposeScene::rebuild() {
    // The root lives as long as the density: a new density makes every node anew.
    if (!root_ || root_->density() != options_.density)
        root_ = std::make_unique<LayoutNode>(Modifier(), rootPolicy_, options_.density);
    if (!composition_->recomposeIfNeeded())
        return;
    layoutNeeded_ = true;
    treeChanged_ = true;
}

bool ComposeScene::render(int64_t frameTimeMs) {
    auto clock = composition_->frameClock();
    if (clock->hasAwaiters())
        clock->sendFrame(frameTimeMs);
    main_->runPending();
    bool laidOut = false;
    for (int pass = 0; pass < MAX_PASSES_PER_FRAME; ++pass) {
        bool work = false;
        if (composition_->isInvalid(runtime::Phase::COMPOSITION) || !root_) {
            rebuild();
            work = true;
        }
        if (layoutNeeded_ || composition_->isInvalid(runtime::Phase::LAYOUT)) {
            layoutNeeded_ = false;
            composition_->observe(runtime::Phase::LAYOUT, [this] { measureAndPlace(); });
            treeChanged_ = true;
            reportSizes(*root_);
            reportGlobalPositions(*root_, resized_);
            for (const auto& layer : layers_) {
                reportSizes(*layer);
                reportGlobalPositions(*layer, resized_);
            }
            resized_ = false;
            work = true;
            laidOut = true;
        }
        if (!work)
            break;
    }
    if (laidOut) {
        std::vector<std::shared_ptr<ElementState>> ancestors;
        attachElements(*root_, {}, ancestors);
        for (const auto& layer : layers_)
            attachElements(*layer, {}, ancestors);
    }
    for (auto& then : std::exchange(afterLayout_, {}))
        then();
    bool drew = false;
    if (composition_->isInvalid(runtime::Phase::DRAW)) {
        bool full = fullRedraw_ || composition_->isDrawingInvalidBeyondTree();
        // Taken before drawing clears them: the states whose readers must be drawn again.
        runtime::detail::ReadSet written = composition_->drawReadsWritten();
        composition_->observe(runtime::Phase::DRAW, [&] { draw(full, written); });
        drew = true;
    }
    return drew;
}

void ComposeScene::afterNextLayout(std::function<void()> then) {
    afterLayout_.push_back(std::move(then));
}

void ComposeScene::measureAndPlace() {
    ++layouts_;
    root_->outer().measure(unit::Constraints{0, options_.width, 0, options_.height});
    PlacementScope at;
    at.place(root_->outer(), 0, 0);
    // Layers after the main content (a popup reads where its anchor is); each fills the window.
    unit::Constraints window{options_.width, options_.width, options_.height, options_.height};
    for (const auto& layer : layers_) {
        layer->forgetMeasurement();
        layer->outer().measure(window);
        at.place(layer->outer(), 0, 0);
    }
}

void ComposeScene::draw(bool full, const runtime::detail::ReadSet& written) {
    ++draws_;
    ++frame_;
    // A tree that neither composed nor laid out since the last drawing looks as it did: only the readers of the
    // written states are damaged, and the walk over every node is spared.
    std::optional<unit::IntRect> damage = unit::IntRect{};
    if (treeChanged_ || full) {
        damage = findDamage();
        // Readers that left the tree were damaged with it.
        std::erase_if(drawnReads_, [this](const DrawnRead& read) { return read.reader->drawn.frame != frame_; });
    }
    treeChanged_ = false;
    if (damage && !written.empty())
        damage = addReadersOf(written, *damage);
    fullRedraw_ = false;
    unit::IntRect whole{0, 0, canvas_->width(), canvas_->height()};
    if (full || !damage) {
        canvas_->clear(options_.background);
        drawTree();
        lastDamage_ = whole;
        return;
    }
    // Everything is drawn again (so every state read while drawing is observed), clipped to the damaged area.
    lastDamage_ = damage->intersect(whole);
    if (lastDamage_.isEmpty()) {
        lastDamage_ = {};
    } else {
        canvas_->save();
        canvas_->clipRect(lastDamage_);
        canvas_->clear(options_.background, lastDamage_);
        drawTree();
        canvas_->restore();
    }
    // Nodes outside the damaged area were not drawn; what they read last time is still what drawing depends on.
    for (const DrawnRead& read : drawnReads_)
        runtime::detail::recordRead(read.state);
}

void ComposeScene::drawTree() {
    std::vector<std::shared_ptr<NodeMemory>> drawn;
    {
        DrawingReaders readers(drawn);
        root_->outer().draw(*canvas_, options_.density);
        for (const auto& layer : layers_)
            layer->outer().draw(*canvas_, options_.density);
    }
    // The nodes drawn now read what they read now; the others what they read when they were drawn. Only the nodes
    // the damage walk knows count (not the roots).
    // One pass over the list for all of them: a frame that draws many nodes (a scroll) does not search it per node.
    std::unordered_set<const NodeMemory*> redrawn;
    redrawn.reserve(drawn.size());
    for (const auto& memory : drawn)
        redrawn.insert(memory.get());
    std::erase_if(drawnReads_, [&](const DrawnRead& read) { return redrawn.count(read.reader.get()) != 0; });
    for (const auto& memory : drawn) {
        // A node drawn twice in the frame is listed once.
        if (memory->drawn.frame == 0 || redrawn.erase(memory.get()) == 0)
            continue;
        for (const void* state : memory->drawn.reads)
            drawnReads_.push_back({state, memory});
    }
}

namespace {
// Elements that decide what a node paints. Where it paints (layout elements, and parent data: placement and drawing
// order) shows in its steps' bounds and its place in the drawing order, which are compared apart, so a layout
// element made anew by a recomposition damages nothing unless the geometry changed.
bool paints(const ModifierElement& e) {
    return e.kind() == ModifierElement::Kind::DRAW;
}
// A drawing element made of functions may paint outside its node's bounds (unless it clips), so no area covers its
// change.
bool unbounded(const std::vector<std::shared_ptr<const ModifierElement>>& elements) {
    for (const auto& e : elements) {
        if (e->kind() == ModifierElement::Kind::DRAW && e->valueKey().type == 0 &&
            !static_cast<const DrawModifierElement&>(*e).paintsWithinBounds())
            return true;
    }
    return false;
}
struct DamageWalk {
    uint64_t frame;
    std::vector<std::shared_ptr<NodeMemory>>& seen;
    std::optional<unit::IntRect> area{};
    bool unsafe = false;
    size_t order = 0;
    std::vector<unit::IntRect> bounds{};
    // The drawing elements of the node visited last and the bounds of the steps they are attached to.
    std::vector<std::pair<const ModifierElement*, unit::IntRect>> drawsIn{};

    void add(const unit::IntRect& r) {
        if (r.isEmpty())
            return;
        if (!area) {
            area = r;
            return;
        }
        area = unit::IntRect{std::min(area->left, r.left), std::min(area->top, r.top), std::max(area->right, r.right),
                             std::max(area->bottom, r.bottom)};
    }
    // What a node and the nodes below it paint: the union of their steps' bounds, unless one may paint beyond.
    struct Reach {
        std::optional<unit::IntRect> area;
        bool unbounded = false;
        void add(const unit::IntRect& r) {
            if (r.isEmpty())
                return;
            area = area ? unit::IntRect{std::min(area->left, r.left), std::min(area->top, r.top),
                                        std::max(area->right, r.right), std::max(area->bottom, r.bottom)}
                        : r;
        }
    };
    Reach visit(const LayoutNode& node, unit::IntOffset parentOrigin, bool isRoot) {
        unit::IntOffset origin = parentOrigin;
        bounds.clear();
        drawsIn.clear();
        for (const auto& coordinator : node.coordinators()) {
            origin = origin + coordinator->position();
            unit::IntRect r = unit::IntRect::of(origin, coordinator->size());
            int overhang = 0;
            for (const auto& [index, element] : coordinator->attached()) {
                if (element->kind() != ModifierElement::Kind::DRAW)
                    continue;
                overhang = std::max(overhang, static_cast<const DrawModifierElement*>(element)->overhang());
                drawsIn.emplace_back(element, r);
            }
            r.right += overhang;
            r.bottom += overhang;
            bounds.push_back(r);
        }
        Reach reach;
        for (const auto& r : bounds)
            reach.add(r);
        if (!isRoot)
            record(node);
        reach.unbounded = !isRoot && (!node.memory || unbounded(node.memory->drawn.elements));
        auto below = [&](const LayoutNode& child) {
            Reach r = visit(child, origin, false);
            if (r.area)
                reach.add(*r.area);
            reach.unbounded = reach.unbounded || r.unbounded;
        };
        if (node.hasZIndex()) {
            for (const LayoutNode* child : node.drawOrder())
                below(*child);
        } else {
            for (const auto& child : node.children())
                below(*child);
        }
        if (node.memory) {
            node.memory->drawn.reach = reach.area.value_or(unit::IntRect{});
            node.memory->drawn.unbounded = reach.unbounded;
        }
        return reach;
    }
    void record(const LayoutNode& node) {
        if (!node.memory) {
            unsafe = true;
            return;
        }
        auto& drawn = node.memory->drawn;
        size_t at = order++;
        const auto& elements = node.modifier().elements();
        bool fresh = drawn.frame == 0;
        bool changed = fresh || drawn.order != at || drawn.bounds != bounds;
        size_t k = 0;
        for (const auto& e : elements) {
            if (!paints(*e))
                continue;
            if (k >= drawn.elements.size() || !e->sameAs(*drawn.elements[k]))
                changed = true;
            ++k;
        }
        if (k != drawn.elements.size())
            changed = true;
        if (changed) {
            if (unbounded(drawn.elements))
                unsafe = true;
            if (!fresh) {
                for (const auto& r : drawn.bounds)
                    add(r);
            }
            for (const auto& r : bounds)
                add(r);
            drawn.elements.clear();
            drawn.elementBounds.clear();
            for (const auto& e : elements) {
                if (!paints(*e))
                    continue;
                drawn.elements.push_back(e);
                const auto at =
                    std::find_if(drawsIn.begin(), drawsIn.end(), [&e](const auto& in) { return in.first == e.get(); });
                drawn.elementBounds.push_back(at != drawsIn.end() ? at->second : unit::IntRect{});
            }
            if (unbounded(drawn.elements))
                unsafe = true;
            drawn.bounds = bounds;
        }
        drawn.frame = frame;
        drawn.order = at;
        seen.push_back(node.memory);
    }
};
}  // namespace

std::optional<unit::IntRect> ComposeScene::findDamage() {
    std::vector<std::shared_ptr<NodeMemory>> seen;
    seen.reserve(drawnNodes_.size());
    DamageWalk walk{frame_, seen};
    walk.visit(*root_, {}, true);
    for (const auto& layer : layers_)
        walk.visit(*layer, {}, true);
    // Nodes that left the tree: what they painted is damaged.
    for (const auto& memory : drawnNodes_) {
        if (memory->drawn.frame == frame_)
            continue;
        if (unbounded(memory->drawn.elements))
            walk.unsafe = true;
        for (const auto& r : memory->drawn.bounds)
            walk.add(r);
        memory->drawn.frame = 0;
    }
    drawnNodes_ = std::move(seen);
    if (walk.unsafe)
        return std::nullopt;
    return walk.area.value_or(unit::IntRect{});
}

namespace {
// `area` grown to hold `r` (an empty `r` adds nothing).
void grow(std::optional<unit::IntRect>& area, const unit::IntRect& r) {
    if (r.isEmpty())
        return;
    area = area ? unit::IntRect{std::min(area->left, r.left), std::min(area->top, r.top),
                                std::max(area->right, r.right), std::max(area->bottom, r.bottom)}
                : r;
}

// Where a node's drawing for the values of the states it read would differ from its last one, when each of its
// drawing elements tells (in the root's pixels); nullopt when one may change anywhere in its area.
std::optional<unit::IntRect> changedArea(const NodeMemory::Drawn& drawn) {
    if (drawn.elements.empty() || drawn.elementBounds.size() != drawn.elements.size())
        return std::nullopt;
    std::optional<unit::IntRect> area;
    for (size_t i = 0; i < drawn.elements.size(); ++i) {
        const unit::IntRect& in = drawn.elementBounds[i];
        if (in.isEmpty())
            return std::nullopt;
        const auto changed =
            static_cast<const DrawModifierElement&>(*drawn.elements[i]).changedArea({in.width(), in.height()});
        if (!changed)
            return std::nullopt;
        grow(area, changed->translate(in.left, in.top).intersect(in));
    }
    return area.value_or(unit::IntRect{});
}
}  // namespace

std::optional<unit::IntRect> ComposeScene::addReadersOf(const runtime::detail::ReadSet& written,
                                                        unit::IntRect damage) const {
    std::optional<unit::IntRect> area = damage.isEmpty() ? std::nullopt : std::optional(damage);
    runtime::detail::ReadSet found;
    for (const DrawnRead& read : drawnReads_) {
        if (!written.count(read.state))
            continue;
        found.insert(read.state);
        const auto& memory = read.reader;
        if (unbounded(memory->drawn.elements))
            return std::nullopt;
        if (const std::optional<unit::IntRect> changed = changedArea(memory->drawn)) {
            grow(area, *changed);
            continue;
        }
        for (const auto& r : memory->drawn.bounds)
            grow(area, r);
    }
    // A state read outside every node's own drawing: nothing tells where it shows.
    if (found.size() != written.size())
        return std::nullopt;
    return area.value_or(unit::IntRect{});
}

namespace {
uint64_t countMeasures(const LayoutNode& node) {
    uint64_t n = node.measureCount();
    for (const auto& child : node.children())
        n += countMeasures(*child);
    return n;
}

bool findBounds(const LayoutNode& node, const LayoutNode& target, unit::IntOffset parentOrigin,
                std::optional<unit::IntRect>& found) {
    unit::IntOffset origin = parentOrigin + node.outer().position();
    if (&node == &target) {
        found = unit::IntRect::of(origin, node.outer().size());
        return true;
    }
    unit::IntOffset inner = parentOrigin;
    for (const auto& coordinator : node.coordinators())
        inner = inner + coordinator->position();
    for (const auto& child : node.children()) {
        if (findBounds(*child, target, inner, found))
            return true;
    }
    return false;
}
}  // namespace

uint64_t ComposeScene::measureCount() const {
    uint64_t n = root_ ? countMeasures(*root_) : 0;
    for (const auto& layer : layers_)
        n += countMeasures(*layer);
    return n;
}

std::optional<unit::IntRect> ComposeScene::boundsInWindow(const LayoutNode& node) const {
    std::optional<unit::IntRect> found;
    if (root_ && findBounds(*root_, node, {}, found))
        return found;
    for (const auto& layer : layers_) {
        if (findBounds(*layer, node, {}, found))
            return found;
    }
    return std::nullopt;
}

void ComposeScene::reportSizes(const LayoutNode& node) {
    if (!node.hasBelow(ModifierElement::Kind::SIZE_CHANGED))
        return;
    for (const auto& coordinator : node.coordinators()) {
        for (const auto& [index, element] : coordinator->attached()) {
            if (element->kind() != ModifierElement::Kind::SIZE_CHANGED || !node.memory)
                continue;
            auto* e = static_cast<const OnSizeChangedElement*>(element);
            auto& reported = node.memory->reportedSizes;
            auto it = reported.find(index);
            if (it != reported.end() && it->second == coordinator->size())
                continue;
            reported[index] = coordinator->size();
            e->onSizeChanged(coordinator->size());
        }
    }
    for (const auto& child : node.children())
        reportSizes(*child);
}

unit::IntRect ComposeScene::attachElements(const LayoutNode& node, unit::IntOffset parentOrigin,
                                           std::vector<std::shared_ptr<ElementState>>& ancestors) {
    // A subtree without pointer input (and without states left by it) has nothing to attach or drop.
    if (!node.hasBelow(ModifierElement::Kind::POINTER_INPUT))
        return {};
    size_t depth = ancestors.size();
    unit::IntOffset origin = parentOrigin;
    std::optional<unit::IntRect> reach;
    auto reaches = [&reach](const unit::IntRect& r) {
        if (r.isEmpty())
            return;
        reach = reach ? unit::IntRect{std::min(reach->left, r.left), std::min(reach->top, r.top),
                                      std::max(reach->right, r.right), std::max(reach->bottom, r.bottom)}
                      : r;
    };
    // The states are updated in place; the map changes only when the chain's pointer input does.
    size_t attached = 0;
    for (const auto& coordinator : node.coordinators()) {
        origin = origin + coordinator->position();
        for (const auto& [index, element] : coordinator->attached()) {
            if (element->kind() != ModifierElement::Kind::POINTER_INPUT || !node.memory)
                continue;
            auto slot = node.memory->elementStates.try_emplace(index).first;
            std::shared_ptr<ElementState> state = slot->second;
            AttachContext context{unit::IntRect::of(origin, coordinator->size()), options_.density,
                                  composition_->effectScope(), ancestors};
            static_cast<const AttachedElement*>(element)->attach(state, context);
            reaches(context.boundsInRoot);
            if (state)
                ancestors.push_back(state);
            slot->second = std::move(state);
            ++attached;
        }
    }
    // States of elements no longer in the chain are dropped (their work is cancelled).
    if (node.memory && node.memory->elementStates.size() != attached) {
        std::map<size_t, std::shared_ptr<ElementState>> kept;
        for (const auto& coordinator : node.coordinators()) {
            for (const auto& [index, element] : coordinator->attached()) {
                if (element->kind() == ModifierElement::Kind::POINTER_INPUT)
                    kept[index] = std::move(node.memory->elementStates[index]);
            }
        }
        node.memory->elementStates = std::move(kept);
    }
    for (const auto& child : node.children())
        reaches(attachElements(*child, origin, ancestors));
    ancestors.resize(depth);
    if (node.memory)
        node.memory->pointerReach = reach.value_or(unit::IntRect{});
    return reach.value_or(unit::IntRect{});
}

}  // namespace orv::ui::layout
