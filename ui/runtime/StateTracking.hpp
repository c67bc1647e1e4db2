#pragma once

#include <unordered_set>

namespace orv::ui::runtime::detail {

// Which states a phase read. States are identified by the address of their shared record; a record freed and
// reused can at worst cause one needless invalidation.
using ReadSet = std::unordered_set<const void*>;

// Told about every state write on the main thread.
class StateWriteListener {
  public:
    virtual void onStateWritten(const void* state) = 0;

  protected:
    ~StateWriteListener() = default;
};

// Records `state` into the read set of the phase running on this thread, if any, and into the node's set of a
// NodeReadObservation around it.
void recordRead(const void* state);
// Tells every listener on this thread that `state` changed.
void notifyWrite(const void* state);

// In a debug build: fails an assertion when a state is written on a thread without a write listener while another
// thread has one (a write off the composing thread, which no composition would ever see). Does nothing with NDEBUG.
#ifdef NDEBUG
inline void assertWriteOnCompositionThread() {}
#else
void assertWriteOnCompositionThread();
#endif

void addWriteListener(StateWriteListener* listener);
void removeWriteListener(StateWriteListener* listener);

// While alive, reads on this thread go into `reads` (nullptr: reads are not tracked). Nests.
class ReadObservation {
  public:
    explicit ReadObservation(ReadSet* reads);
    ~ReadObservation();
    ReadObservation(const ReadObservation&) = delete;
    ReadObservation& operator=(const ReadObservation&) = delete;

  private:
    ReadSet* previous_;
};

// While alive, reads on this thread also go into `reads`: what one node's drawing read, kept apart from its
// children's (each child's own observation replaces it while the child draws), so that a change of it damages
// that node alone. Nests.
class NodeReadObservation {
  public:
    explicit NodeReadObservation(ReadSet* reads);
    ~NodeReadObservation();
    NodeReadObservation(const NodeReadObservation&) = delete;
    NodeReadObservation& operator=(const NodeReadObservation&) = delete;

  private:
    ReadSet* previous_;
};

}  // namespace orv::ui::runtime::detail
