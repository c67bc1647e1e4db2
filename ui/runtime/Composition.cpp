// Composition: content, read sets per phase, and invalidation.
//
// Each phase (composition, layout, drawing) keeps the set of states it read the last time it ran; for composition
// that is what the content read outside restart scopes, whose reads the composer keeps per scope. A state write
// (onStateWritten) marks every phase that read the state invalid (a state drawing read is kept, so the host can
// redraw only the nodes that read it), and the composer marks the scopes that read it;
// either asks for a frame once. recomposeIfNeeded() recomposes from the root when the root's reads changed (or
// invalidate(COMPOSITION) was called), else composes the marked scopes alone; observe() reruns a later phase's work.
// The host clears frameRequested_ by running a frame (any of the phase calls). dispose() forgets every group (effects
// cleaned up, coroutines cancelled) and stops listening.
#include "ui/runtime/Composition.hpp"

namespace orv::ui::runtime {

namespace {
size_t index(Phase phase) {
    return static_cast<size_t>(phase);
}
}  // namespace

Composition::Composition(platform::concurrent::DispatcherPtr mainDispatcher)
    : main_(mainDispatcher),
      effectScope_("a composition", mainDispatcher),
      frameClock_(std::make_shared<FrameClock>()),
      composer_(mainDispatcher, effectScope_, frameClock_) {
    frameClock_->setFrameRequester([this] { requestFrame(); });
    detail::addWriteListener(this);
}

Composition::~Composition() {
    dispose();
}

void Composition::dispose() {
    if (disposed_)
        return;
    disposed_ = true;
    detail::removeWriteListener(this);
    composer_.forgetAll();
    effectScope_.cancel();
    frameClock_->setFrameRequester({});
}

void Composition::setContent(std::function<void()> content) {
    content_ = std::move(content);
    invalidate(Phase::COMPOSITION);
}

bool Composition::recomposeIfNeeded() {
    frameRequested_ = false;
    if (disposed_ || !content_)
        return false;
    if (invalid_[index(Phase::COMPOSITION)]) {
        invalid_[index(Phase::COMPOSITION)] = false;
        auto& reads = reads_[index(Phase::COMPOSITION)];
        reads.clear();
        detail::ReadObservation observation(&reads);
        composer_.compose(content_);
    } else if (!composer_.recomposeInvalidScopes()) {
        return false;
    }
    ++recompositions_;
    // A new tree has to be laid out and drawn.
    invalid_[index(Phase::LAYOUT)] = true;
    invalid_[index(Phase::DRAW)] = true;
    return true;
}

void Composition::observe(Phase phase, const std::function<void()>& phaseWork) {
    frameRequested_ = false;
    invalid_[index(phase)] = false;
    if (phase == Phase::DRAW) {
        drawReadsChanged_ = false;
        drawReadsWritten_.clear();
    }
    auto& reads = reads_[index(phase)];
    reads.clear();
    detail::ReadObservation observation(&reads);
    phaseWork();
}

bool Composition::isInvalid(Phase phase) const {
    if (phase == Phase::COMPOSITION && composer_.hasInvalidScopes())
        return true;
    return invalid_[index(phase)];
}

void Composition::invalidate(Phase phase) {
    invalid_[index(phase)] = true;
    if (phase == Phase::DRAW)
        drawReadsChanged_ = true;
    // Layout and composition changes always need a new picture.
    invalid_[index(Phase::DRAW)] = true;
    requestFrame();
}

void Composition::onStateWritten(const void* state) {
    bool any = !disposed_ && composer_.invalidateReaders(state);
    for (size_t i = 0; i < 3; ++i) {
        if (reads_[i].count(state)) {
            invalid_[i] = true;
            if (i == index(Phase::DRAW))
                drawReadsWritten_.insert(state);
            any = true;
        }
    }
    if (any) {
        invalid_[index(Phase::DRAW)] = true;
        requestFrame();
    }
}

void Composition::requestFrame() {
    if (frameRequested_)
        return;
    frameRequested_ = true;
    if (onInvalidate_)
        onInvalidate_();
}

}  // namespace orv::ui::runtime
