#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/concurrent/Scope.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/runtime/FrameClock.hpp"
#include "ui/runtime/StateTracking.hpp"

namespace orv::ui::runtime {

// The phases a state read can subscribe.
enum class Phase { COMPOSITION, LAYOUT, DRAW };

// A composition of one content function, with the states each phase read and what needs redoing.
// Thread affinity: main thread only.
class Composition final : detail::StateWriteListener {
  public:
    explicit Composition(platform::concurrent::DispatcherPtr mainDispatcher);
    ~Composition();
    Composition(const Composition&) = delete;
    Composition& operator=(const Composition&) = delete;

    // Called (at most once until the next frame) when something needs a new frame: invalidation or a coroutine
    // waiting for a frame.
    void setOnInvalidate(std::function<void()> onInvalidate) { onInvalidate_ = std::move(onInvalidate); }

    void setContent(std::function<void()> content);
    // Recomposes from the root when a state the content read outside restart scopes changed, else composes alone
    // each restart scope that read a changed state. Returns whether it did.
    bool recomposeIfNeeded();
    // Runs `phaseWork` recording its reads as `phase` (LAYOUT or DRAW) and clears that phase's invalidation.
    void observe(Phase phase, const std::function<void()>& phaseWork);

    bool isInvalid(Phase phase) const;
    // Whether invalidate(DRAW) was called: drawing is invalid for a reason neither the tree nor a state shows.
    // Cleared when drawing runs.
    bool isDrawingInvalidBeyondTree() const { return drawReadsChanged_; }
    // The states read while drawing that were written since drawing last ran (the host finds what read them).
    // Cleared when drawing runs.
    const detail::ReadSet& drawReadsWritten() const { return drawReadsWritten_; }
    void invalidate(Phase phase);
    uint64_t recompositionCount() const { return recompositions_; }
    const std::shared_ptr<FrameClock>& frameClock() const { return frameClock_; }
    platform::concurrent::Scope& effectScope() { return effectScope_; }
    // Leaves the composition: every effect is disposed and every effect coroutine cancelled.
    void dispose();

  private:
    void onStateWritten(const void* state) override;
    void requestFrame();

    platform::concurrent::DispatcherPtr main_;
    platform::concurrent::Scope effectScope_;
    std::shared_ptr<FrameClock> frameClock_;
    Composer composer_;
    std::function<void()> content_;
    std::function<void()> onInvalidate_;
    detail::ReadSet reads_[3];
    bool invalid_[3] = {false, false, false};
    bool frameRequested_ = false;
    bool drawReadsChanged_ = false;
    detail::ReadSet drawReadsWritten_;
    bool disposed_ = false;
    uint64_t recompositions_ = 0;
};

}  // namespace orv::ui::runtime
