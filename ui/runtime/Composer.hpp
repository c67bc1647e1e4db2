#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/concurrent/Dispatcher.hpp"
#include "ui/runtime/AnyKey.hpp"

namespace orv::platform::concurrent {
class Scope;
}

namespace orv::ui::runtime {

// A call site: the identity of a remembered slot is the path of call sites from the root, the occurrence of the
// call site under its parent, and an explicit key where one is given.
// (std::source_location is not available with the project's compiler and library pair.)
struct Site {
    const char* fileName = "";
    unsigned line = 0;
    unsigned column = 0;

    static constexpr Site current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                  unsigned column = __builtin_COLUMN()) {
        return {file, line, column};
    }
};

class FrameClock;

// What a group remembers. onForgotten runs (after the composition that dropped the group) before destruction.
class Slot {
  public:
    virtual ~Slot() = default;
    virtual void onForgotten() {}
};

namespace detail {

struct Group {
    uint64_t site = 0;
    AnyKey key;
    std::unique_ptr<Slot> slot;
    std::vector<std::unique_ptr<Group>> children;
    // Only while the group is being composed: last composition's children, matched and taken one by one.
    std::vector<std::unique_ptr<Group>> previous;
    size_t cursor = 0;
};

struct ProvidedLocal {
    const void* local;
    std::shared_ptr<const void> value;
};

}  // namespace detail

// Runs composable functions against the remembered group tree. There is one current composer on the main thread
// while a composition runs; composables reach it through currentComposer().
// Thread affinity: the main thread only.
class Composer {
  public:
    Composer(platform::concurrent::DispatcherPtr mainDispatcher, platform::concurrent::Scope& effectScope,
             std::shared_ptr<FrameClock> frameClock);
    ~Composer();
    Composer(const Composer&) = delete;
    Composer& operator=(const Composer&) = delete;

    // Composes `content` under the root group: groups not reached are forgotten, then the queued effects run.
    void compose(const std::function<void()>& content);
    // Forgets every group (the composition is disposed).
    void forgetAll();

    // Opens a child group of the current group identified by `site` and `key`; the matching group of the last
    // composition is reused. Debug builds reject a key used twice at one site under one parent.
    detail::Group& startGroup(const Site& site, AnyKey key = {});
    void endGroup();
    detail::Group& currentGroup() { return *stack_.back(); }
    // A hash of the path of open groups (site, key and occurrence of each), stable across compositions: the key
    // of saved state.
    uint64_t currentCompoundKey() const;

    // Work run once the composition has been applied, in order: forgotten slots first, then these.
    void afterApply(std::function<void()> action) { afterApply_.push_back(std::move(action)); }

    void pushLocals(std::vector<detail::ProvidedLocal> values);
    void popLocals(size_t count);
    const std::shared_ptr<const void>* findLocal(const void* local) const;

    const platform::concurrent::DispatcherPtr& mainDispatcher() const { return mainDispatcher_; }
    platform::concurrent::Scope& effectScope() { return effectScope_; }
    const std::shared_ptr<FrameClock>& frameClock() const { return frameClock_; }

  private:
    void forget(std::unique_ptr<detail::Group> group);

    platform::concurrent::DispatcherPtr mainDispatcher_;
    platform::concurrent::Scope& effectScope_;
    std::shared_ptr<FrameClock> frameClock_;
    detail::Group root_;
    std::vector<detail::Group*> stack_;
    std::vector<detail::ProvidedLocal> locals_;
    std::vector<std::unique_ptr<detail::Group>> forgotten_;
    std::vector<std::function<void()>> afterApply_;
};

// The composer of the composition running on this thread; throws StateError outside composition.
Composer& currentComposer();
bool isComposing();

}  // namespace orv::ui::runtime
