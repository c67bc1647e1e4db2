#pragma once

#include <memory>
#include <optional>

#include "ui/layout/LayoutNode.hpp"
#include "ui/runtime/CompositionLocal.hpp"

namespace orv::ui::layout {

// Where overlays (dialogs, popups) put the nodes they emit: roots above the main content, laid out after it in the
// window's space and drawn in the same pass, later ones above. A layer is added during each composition it stays
// in; one not added again is gone after that composition. Thread affinity: the main thread.
class LayerHost {
  public:
    virtual ~LayerHost() = default;
    virtual void addLayer(std::shared_ptr<LayoutNode> root) = 0;
    // The bounds in the window of a node of the main tree or a layer, nullopt when it is not in either.
    virtual std::optional<unit::IntRect> boundsInWindow(const LayoutNode& node) const = 0;
    virtual unit::IntSize windowSize() const = 0;
};

inline const runtime::CompositionLocal<LayerHost*> LocalLayerHost =
    runtime::compositionLocalWithError<LayerHost*>("No layer host is provided to this composition");

}  // namespace orv::ui::layout
