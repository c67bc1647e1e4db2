#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/concurrent/MainDispatcher.hpp"
#include "ui/graphics/Canvas.hpp"
#include "ui/layout/LayerHost.hpp"
#include "ui/layout/LayoutNode.hpp"
#include "ui/runtime/Composition.hpp"
#include "ui/runtime/CompositionLocal.hpp"

namespace orv::ui::layout {

// The density the content is laid out with.
inline const runtime::CompositionLocal<unit::Density> LocalDensity =
    runtime::staticCompositionLocalOf<unit::Density>([] { return unit::Density{}; });

struct SceneOptions {
    int width = 0;
    int height = 0;
    unit::Density density{};
    graphics::Color background = graphics::Color::TRANSPARENT;
};

// Content composed, laid out in a window-sized space and drawn onto a canvas, one frame at a time. A frame does
// only what was invalidated: a recomposition rebuilds the node tree and lays it out; a layout-only change lays
// out again; a drawing-only change redraws. An idle scene does nothing. The content gets loose constraints of the
// scene's size.
// Thread affinity: the main thread (the dispatcher's).
class ComposeScene final : public LayerHost {
  public:
    ComposeScene(std::shared_ptr<platform::concurrent::MainDispatcher> main, SceneOptions options);
    ~ComposeScene() override;

    void setContent(std::function<void()> content);
    void resize(int width, int height);
    void setDensity(unit::Density density);

    // Runs one frame at `frameTimeMs`: coroutines waiting for a frame resume (their tasks run), then what is
    // invalid is redone. Returns whether the canvas was redrawn.
    bool render(int64_t frameTimeMs);
    // Runs `then` once in the next frame, after its composition and layout (the elements told where they lie) and
    // before its drawing: for work that needs the places a change just asked for.
    void afterNextLayout(std::function<void()> then);
    // Whether composition, layout or drawing has something to redo.
    bool hasInvalidations() const;
    // hasInvalidations(), or a coroutine waits for the next frame (an animation runs).
    bool needsFrame() const;

    const graphics::Canvas& canvas() const { return *canvas_; }
    const LayoutNode* root() const { return root_.get(); }
    // The overlay roots in the composition, lowest first (all above root()).
    const std::vector<std::shared_ptr<LayoutNode>>& layers() const { return layers_; }
    void addLayer(std::shared_ptr<LayoutNode> layer) override;
    void removeLayer(const LayoutNode& layer) override;
    std::optional<unit::IntRect> boundsInWindow(const LayoutNode& node) const override;
    unit::IntSize windowSize() const override { return {options_.width, options_.height}; }
    runtime::Composition& composition() { return *composition_; }
    const unit::Density& density() const { return options_.density; }
    uint64_t layoutCount() const { return layouts_; }
    uint64_t drawCount() const { return draws_; }
    // How many times the nodes now in the tree ran their measurement (a node keeping its last one counts nothing).
    uint64_t measureCount() const;
    // The area the last drawing changed (the whole canvas after a full redraw); the host presents only that.
    unit::IntRect lastDamage() const { return lastDamage_; }

  private:
    void rebuild();
    void measureAndPlace();
    // `written`: the states read while drawing that changed; the nodes that read them are drawn again.
    void draw(bool full, const runtime::detail::ReadSet& written);
    // `damage` grown by the bounds of the nodes whose drawing read a `written` state, or nullopt when only a
    // full redraw is safe (a reader may paint beyond its bounds, or no node's drawing read them).
    std::optional<unit::IntRect> addReadersOf(const runtime::detail::ReadSet& written, unit::IntRect damage) const;
    void drawTree();
    // Records what each node looks like now and returns the area that differs from the last picture, or nullopt
    // when only a full redraw is safe.
    std::optional<unit::IntRect> findDamage();
    void reportSizes(const LayoutNode& node);
    // Returns where the pointer input of `node` and the nodes below it takes events (their memories keep it).
    unit::IntRect attachElements(const LayoutNode& node, unit::IntOffset parentOrigin,
                                 std::vector<std::shared_ptr<ElementState>>& ancestors);

    std::shared_ptr<platform::concurrent::MainDispatcher> main_;
    SceneOptions options_;
    std::function<void()> content_;
    std::shared_ptr<MeasurePolicy> rootPolicy_;
    std::unique_ptr<LayoutNode> root_;
    std::vector<std::shared_ptr<LayoutNode>> layers_;
    std::unique_ptr<graphics::Canvas> canvas_;
    std::unique_ptr<runtime::Composition> composition_;
    bool layoutNeeded_ = false;
    bool fullRedraw_ = true;
    // Whether the window changed its size since the last layout pass: every position is reported again.
    bool resized_ = false;
    // Whether the tree was composed or laid out (or a layer came or went) since the last drawing.
    bool treeChanged_ = true;
    uint64_t frame_ = 0;
    std::vector<std::shared_ptr<NodeMemory>> drawnNodes_;
    // What the nodes of drawnNodes_ read while drawing: one entry a node and state, as their memories hold it.
    struct DrawnRead {
        const void* state;
        std::shared_ptr<NodeMemory> reader;
    };
    std::vector<DrawnRead> drawnReads_;
    std::vector<std::function<void()>> afterLayout_;
    unit::IntRect lastDamage_{};
    uint64_t layouts_ = 0;
    uint64_t draws_ = 0;
};

}  // namespace orv::ui::layout
