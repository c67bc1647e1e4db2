/*
 * Keeps, for each thread, the read sets being filled and the listeners to tell of writes. The
 * observation objects install a set and put the previous one back, so they must end in reverse
 * order of their start. Writes reach the listeners of the writing thread only; the atomic count of
 * listening threads serves the debug assertion.
 */
#include "ui/runtime/StateTracking.hpp"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <vector>

namespace orv::ui::runtime::detail {

namespace {
thread_local ReadSet* currentReads = nullptr;
thread_local ReadSet* currentNodeReads = nullptr;
thread_local std::vector<StateWriteListener*> listeners;
// Threads with at least one write listener.
std::atomic<int> listeningThreads{0};
}  // namespace

#ifndef NDEBUG
void assertWriteOnCompositionThread() {
    // Passes too when no thread listens, so states can be written before anything observes them.
    assert((!listeners.empty() || listeningThreads.load(std::memory_order_relaxed) == 0) &&
           "a MutableState is written on the main thread only: no composition sees this write");
}
#endif

void recordRead(const void* state) {
    if (currentReads)
        currentReads->insert(state);
    if (currentNodeReads)
        currentNodeReads->insert(state);
}

void notifyWrite(const void* state) {
    // A listener may add or remove listeners while it is told; tell the ones present now.
    auto snapshot = listeners;
    for (auto* listener : snapshot) {
        // A listener told earlier may have removed this one, whose pointer may then be dangling.
        if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->onStateWritten(state);
    }
}

void addWriteListener(StateWriteListener* listener) {
    if (listeners.empty())
        listeningThreads.fetch_add(1, std::memory_order_relaxed);
    listeners.push_back(listener);
}
void removeWriteListener(StateWriteListener* listener) {
    // Requiring a removal keeps a repeated call from lowering the count twice.
    if (std::erase(listeners, listener) > 0 && listeners.empty())
        listeningThreads.fetch_sub(1, std::memory_order_relaxed);
}

ReadObservation::ReadObservation(ReadSet* reads) : previous_(currentReads) {
    currentReads = reads;
}
ReadObservation::~ReadObservation() {
    currentReads = previous_;
}

NodeReadObservation::NodeReadObservation(ReadSet* reads) : previous_(currentNodeReads) {
    currentNodeReads = reads;
}

NodeReadObservation::~NodeReadObservation() {
    currentNodeReads = previous_;
}

}  // namespace orv::ui::runtime::detail
