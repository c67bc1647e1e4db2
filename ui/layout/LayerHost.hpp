#pragma once

#include <memory>
#include <optional>

#include "ui/layout/LayoutNode.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/runtime/CompositionLocal.hpp"

namespace orv::ui::layout {

// Where overlays (dialogs, popups) put the nodes they emit: roots above the main content, laid out after it in the
// window's space and drawn in the same pass, later ones above. A layer is there from addLayer to removeLayer, so it
// lives as long as the overlay that added it stays in the composition, whether or not the part holding it is
// composed again. Both are called while a composition is applied (its effects), so the layout after it places the
// layers. Thread affinity: the main thread.
class LayerHost {
  public:
    virtual ~LayerHost() = default;
    // Puts `root` above the layers there (nothing when it is there already).
    virtual void addLayer(std::shared_ptr<LayoutNode> root) = 0;
    virtual void removeLayer(const LayoutNode& root) = 0;
    // The bounds in the window of a node of the main tree or a layer, nullopt when it is not in either.
    virtual std::optional<unit::IntRect> boundsInWindow(const LayoutNode& node) const = 0;
    virtual unit::IntSize windowSize() const = 0;
};

// What the group of an overlay holds: the root of its layer, under which its content's nodes go. The nodes
// emitted below such a group belong to the layer, not to the node around the group.
class LayerRootSlot final : public runtime::Slot {
  public:
    std::shared_ptr<LayoutNode> root;
};

inline const runtime::CompositionLocal<LayerHost*> LocalLayerHost =
    runtime::compositionLocalWithError<LayerHost*>("No layer host is provided to this composition");

}  // namespace orv::ui::layout
