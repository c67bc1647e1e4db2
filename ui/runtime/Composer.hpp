#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/concurrent/Dispatcher.hpp"
#include "ui/runtime/AnyKey.hpp"
#include "ui/runtime/StateTracking.hpp"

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
    // The group this one is a child of; nullptr for the root and for a group that left the composition.
    Group* parent = nullptr;
    // Saved-state keys of the groups below are computed from here down (a saved-state provider's group).
    bool keyRoot = false;
};

struct ProvidedLocal {
    const void* local;
    std::shared_ptr<const void> value;
    // Whether two values of this local are equal; nullptr when its type has no ==, then only the same object is.
    bool (*equals)(const void*, const void*) = nullptr;
};

// The provided locals as a list shared by everything composed under them, innermost first: a restart scope keeps
// the list it ran under.
struct LocalLink {
    ProvidedLocal provided;
    std::shared_ptr<const LocalLink> next;
};

}  // namespace detail

// The tree that composition emits nodes into (the layout's), seen from the runtime. Code that emits nodes names the
// place they go while it composes content (setEmitTarget); a restart scope keeps the target it ran under, and
// composing the scope alone goes through the applier, so that the nodes it emits now take the place of those it
// emitted last time and the nodes around them stay.
class Applier {
  public:
    // Runs `content` (the scope `scope`'s) with `target` as the place where emitted nodes go.
    virtual void recompose(void* target, detail::Group& scope, const std::function<void()>& content) = 0;
    // A skipped group (`group`, its children those of the last composition) keeps what it emitted: its nodes go
    // under `target` now, in their order, as if emitted again. Returns false, having changed nothing, when they
    // cannot (they are not all `target`'s children of the last composition); the group is then composed.
    virtual bool keep(void* target, const detail::Group& group) = 0;

  protected:
    ~Applier() = default;
};

struct EmitTarget {
    Applier* applier = nullptr;
    void* target = nullptr;
    bool operator==(const EmitTarget&) const = default;
};

class Composer;

namespace detail {
// What a restart scope keeps between compositions: its content and what it ran under, and the states it read.
class RestartSlot final : public Slot {
  public:
    RestartSlot(Composer& composer, Group& group) : composer(composer), group(group) {}
    void onForgotten() override;

    Composer& composer;
    Group& group;
    std::function<void()> content;
    std::shared_ptr<const LocalLink> locals;
    EmitTarget emit;
    ReadSet reads;
    size_t depth = 0;
    bool invalid = false;
    // A skippable scope: the keys of its last run, and whether that run ended.
    AnyKey keys;
    bool ran = false;
};
}  // namespace detail

// Runs composable functions against the remembered group tree. There is one current composer on the main thread
// while a composition runs; composables reach it through currentComposer(). A restart scope (a group whose content
// is kept) records the states its content read; when one of them changes, the scope alone is composed again.
// Thread affinity: the main thread only (its dispatcher's); debug builds assert it.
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

    // Runs `content` as the restart scope of `group` (the current group, opened by the caller): its reads are its
    // own, and `content` is kept to compose the group alone later.
    void runRestartable(detail::Group& group, std::function<void()> content);
    // As runRestartable, unless the last run of this scope had equal `keys`, ended, is not marked, and ran under
    // equal composition locals and the same emit target: then the group keeps its children (remembered values,
    // effects, restart scopes) and emitted nodes as they are and `content` is not run. Returns whether it ran.
    bool runSkippable(detail::Group& group, AnyKey keys, std::function<void()> content);
    // Marks the restart scopes that read `state` for recomposition; returns whether there was one. While
    // composing, a scope that already read the state this time is marked once it ends.
    bool invalidateReaders(const void* state);
    bool hasInvalidScopes() const;
    // Composes every marked scope alone, outermost first (an inner one composed within an outer one is done), then
    // applies as compose() does. Returns whether one was composed.
    bool recomposeInvalidScopes();

    // Opens a child group of the current group identified by `site` and `key`; the matching group of the last
    // composition is reused. Debug builds reject a key used twice at one site under one parent.
    detail::Group& startGroup(const Site& site, AnyKey key = {});
    void endGroup();
    // A hash of the path of open groups (site, key and occurrence of each) from the innermost key root (else the
    // root) down, stable across compositions: the key of saved state.
    uint64_t currentCompoundKey() const;
    // Makes the current group a key root: content under it keeps its saved-state keys wherever the group is placed.
    void markKeyRoot() { stack_.back()->keyRoot = true; }

    // Work run once the composition has been applied, in order: forgotten slots first, then these.
    void afterApply(std::function<void()> action) { afterApply_.push_back(std::move(action)); }

    void pushLocals(std::vector<detail::ProvidedLocal> values);
    void popLocals(size_t count);
    const std::shared_ptr<const void>* findLocal(const void* local) const;

    // Where emitted nodes go now; code that emits nodes sets it around the content of each node.
    const EmitTarget& emitTarget() const { return emit_; }
    void setEmitTarget(const EmitTarget& target) { emit_ = target; }

    const platform::concurrent::DispatcherPtr& mainDispatcher() const { return mainDispatcher_; }
    platform::concurrent::Scope& effectScope() { return effectScope_; }
    const std::shared_ptr<FrameClock>& frameClock() const { return frameClock_; }

  private:
    friend class detail::RestartSlot;
    class Session;

    void runScope(detail::RestartSlot& scope);
    void recomposeScope(detail::RestartSlot& scope);
    void markInvalid(detail::RestartSlot& scope);
    void unindex(detail::RestartSlot& scope);
    void dropScope(detail::RestartSlot& scope);
    void apply();
    void assertOnThread() const;

    platform::concurrent::DispatcherPtr mainDispatcher_;
    platform::concurrent::Scope& effectScope_;
    std::shared_ptr<FrameClock> frameClock_;
    detail::Group root_;
    std::vector<detail::Group*> stack_;
    std::shared_ptr<const detail::LocalLink> locals_;
    EmitTarget emit_;
    std::vector<std::unique_ptr<detail::Group>> forgotten_;
    std::vector<std::function<void()>> afterApply_;
    // For each state, the restart scopes whose last run read it.
    std::unordered_map<const void*, std::vector<detail::RestartSlot*>> readers_;
    std::vector<detail::RestartSlot*> invalid_;
    // States written while composing, in order (a scope checks the ones written during its own run).
    std::vector<const void*> writesWhileComposing_;
};

// The composer of the composition running on this thread; throws StateError outside composition.
Composer& currentComposer();
bool isComposing();

}  // namespace orv::ui::runtime
