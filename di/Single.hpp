#pragma once

#include <memory>
#include <mutex>

namespace orv::di {

// One entry of the container: built by its creator on the first request, on the asking thread, and kept. Requests
// that come while it is being built wait for it under the entry's own mutex; a creator that throws leaves the
// entry unbuilt and the next request tries again. Entries ask for the entries they are built from while holding
// their own mutex, always in the direction of the dependency graph, which has no cycle, so no two requests can
// wait for each other.
// Thread affinity: any thread.
template <typename T>
class Single {
  public:
    template <typename Create>
    std::shared_ptr<T> get(Create&& create) {
        std::lock_guard lock(mutex_);
        if (!value_)
            value_ = create();
        return value_;
    }

  private:
    std::mutex mutex_;
    std::shared_ptr<T> value_;
};

}  // namespace orv::di
