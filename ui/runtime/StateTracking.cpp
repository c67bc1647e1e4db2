#include "ui/runtime/StateTracking.hpp"

#include <algorithm>
#include <vector>

namespace orv::ui::runtime::detail {

namespace {
thread_local ReadSet* currentReads = nullptr;
thread_local ReadSet* currentNodeReads = nullptr;
thread_local std::vector<StateWriteListener*> listeners;
}  // namespace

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
        if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->onStateWritten(state);
    }
}

void addWriteListener(StateWriteListener* listener) {
    listeners.push_back(listener);
}
void removeWriteListener(StateWriteListener* listener) {
    std::erase(listeners, listener);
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
