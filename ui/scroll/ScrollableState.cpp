// ScrollableState: inProgress_ counts the drags and scrolls under way; job_ is the job of the running scroll and
// run_ tells a finished scroll whether a newer one took over (then it leaves job_ alone).
#include "ui/scroll/ScrollableState.hpp"

#include <climits>
#include <cmath>

#include "platform/concurrent/CurrentContext.hpp"

namespace orv::ui::scroll {

using platform::concurrent::Task;

void ScrollableState::stopScroll() {
    if (auto job = std::exchange(job_, nullptr))
        job->cancel();
}

int ScrollableState::scrollToEnd(bool end) {
    const float taken = dispatchRawDelta(end ? static_cast<float>(INT_MAX / 2) : -static_cast<float>(INT_MAX / 2));
    return static_cast<int>(std::lround(taken));
}

void ScrollableState::beginDrag() {
    inProgress_.update([](int n) { return n + 1; });
}

void ScrollableState::endDrag() {
    inProgress_.update([](int n) { return n - 1; });
}

Task<void> ScrollableState::scroll(std::shared_ptr<ScrollableState> state, Task<void> work) {
    auto& context = co_await platform::concurrent::currentContext();
    if (state->job_ && state->job_ != context.job)
        state->job_->cancel();
    uint64_t run = ++state->run_;
    state->job_ = context.job;
    state->beginDrag();
    struct Finish {
        ScrollableState& state;
        uint64_t run;
        ~Finish() {
            if (state.run_ == run)
                state.job_.reset();
            state.endDrag();
        }
    } finish{*state, run};
    co_await std::move(work);
}

}  // namespace orv::ui::scroll
