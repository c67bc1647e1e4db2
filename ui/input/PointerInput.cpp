// PointerInputElement and its state.
//
// The state lives in the node's memory across recompositions. attach() (after every layout pass) makes one
// when there is none, or when the element at this chain position has other keys or is of another kind; making
// one launches the gesture in the composition's scope (it starts on the next turn of the main dispatcher). Then
// the bounds, density and latest data are copied into the scope data the gesture reads. Dropping the state
// cancels the gesture; its cancellation unwinds on the main dispatcher, holding only the scope data.
#include "ui/input/PointerInput.hpp"

#include "platform/concurrent/Scope.hpp"

namespace orv::ui::input {

PointerInputState::~PointerInputState() {
    if (job)
        job->cancel();
}

void PointerInputElement::attach(std::shared_ptr<layout::ElementState>& state,
                                 const layout::AttachContext& context) const {
    auto* current = dynamic_cast<PointerInputState*>(state.get());
    if (!current || !(current->keys == keys_)) {
        auto fresh = std::make_shared<PointerInputState>(keys_, std::make_shared<detail::PointerInputScopeData>());
        current = fresh.get();
        state = std::move(fresh);
        current->scopeData->boundsInRoot = context.boundsInRoot;
        current->scopeData->density = context.density;
        current->scopeData->data = data_;
        current->scopeData->scope = &context.scope;
        current->job = context.scope.launch(block_(PointerInputScope(current->scopeData)));
    }
    current->scopeData->boundsInRoot = context.boundsInRoot;
    current->scopeData->density = context.density;
    current->scopeData->data = data_;
    current->scopeData->seeThrough = seeThrough_;
}

}  // namespace orv::ui::input
