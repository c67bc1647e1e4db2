// Composer: the group tree and its reconciliation, and the restart scopes.
//
// States: idle (no current composer) and composing (this composer is current, stack_ holds the open groups).
// compose() moves idle -> composing -> applying -> idle. While composing, startGroup() takes the matching group of
// the last composition from the parent's `previous` list (first the one at the cursor, else the first unclaimed
// one with the same site and key), or makes a new one; endGroup() forgets what the group did not reach this time
// (a forgotten group loses its parent link). Applying runs onForgotten of forgotten slots (innermost first), then
// the afterApply actions (effects) in the order they were queued, then frees the forgotten groups.
//
// Restart scopes: a RestartSlot in a group keeps its content, the locals and emit target it ran under and the
// states it read (indexed in readers_). A write to one of those states marks the scope (invalid_); a write while
// composing is also logged, so a scope that had read the state before the write in its own run is marked when it
// ends. recomposeInvalidScopes() composes the marked scopes outermost first: the open-group stack is rebuilt from
// the scope's parent links, its locals and emit target put back, and its content runs again in the group (through
// the applier when it emitted nodes). A scope composed again inside another, or one that left the composition, is
// skipped. A scope leaving the composition drops its reads and its mark.
//
// Skippable scopes: a restart scope that also keeps the keys of its last run. When its parent composes it again
// with equal keys, under equal composition locals (value by value, innermost first) and into the same emit target,
// and it is not marked and its last run ended, its content is not run: the group takes back its last children as
// they are (so the cursor of its parent moves past it, nothing below is forgotten and no effect runs) and the
// applier keeps its emitted nodes in their place. Restart scopes below it that are marked stay marked and are
// composed alone by the next pass.
#include "ui/runtime/Composer.hpp"

#include <algorithm>
#include <cassert>

#include "platform/errors/StateError.hpp"

namespace orv::ui::runtime {

namespace {
thread_local Composer* current = nullptr;

uint64_t siteHash(const Site& site) {
    uint64_t h = reinterpret_cast<uintptr_t>(site.fileName);
    h = h * 1'000'003u ^ site.line;
    h = h * 1'000'003u ^ site.column;
    return h;
}

uint64_t mix(uint64_t a, uint64_t b) {
    return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
}

void collectForgets(detail::Group& group, std::vector<Slot*>& out) {
    for (auto it = group.children.rbegin(); it != group.children.rend(); ++it)
        collectForgets(**it, out);
    if (group.slot)
        out.push_back(group.slot.get());
}

bool sameLocals(const detail::LocalLink* a, const detail::LocalLink* b) {
    for (; a && b; a = a->next.get(), b = b->next.get()) {
        if (a == b)
            return true;
        const detail::ProvidedLocal& x = a->provided;
        const detail::ProvidedLocal& y = b->provided;
        if (x.local != y.local)
            return false;
        if (x.value != y.value && !(x.equals && x.equals == y.equals && x.equals(x.value.get(), y.value.get())))
            return false;
    }
    return a == b;
}

bool attached(const detail::Group& group, const detail::Group& root) {
    const detail::Group* g = &group;
    while (g->parent)
        g = g->parent;
    return g == &root;
}
}  // namespace

void detail::RestartSlot::onForgotten() {
    composer.dropScope(*this);
}

// Makes the composer current until it ends; restores the idle state however the composition ends. When it throws,
// the groups already closed keep their place and queued effects are dropped; what was not reached is forgotten
// with the next successful pass.
class Composer::Session {
  public:
    explicit Session(Composer& composer) : self_(composer), previous_(current) {
        if (current == &composer)
            throw platform::errors::StateError("A composition cannot compose itself recursively");
        current = &composer;
    }
    ~Session() {
        current = previous_;
        self_.locals_.reset();
        self_.emit_ = {};
        self_.writesWhileComposing_.clear();
        if (!applied_) {
            self_.stack_.clear();
            self_.afterApply_.clear();
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // Leaves composing (so effects may compose nothing) and applies.
    void apply() {
        applied_ = true;
        current = previous_;
        self_.apply();
    }

  private:
    Composer& self_;
    Composer* previous_;
    bool applied_ = false;
};

Composer& currentComposer() {
    if (!current)
        throw platform::errors::StateError("Composable functions run only inside a composition");
    return *current;
}

bool isComposing() {
    return current != nullptr;
}

Composer::Composer(platform::concurrent::DispatcherPtr mainDispatcher, platform::concurrent::Scope& effectScope,
                   std::shared_ptr<FrameClock> frameClock)
    : mainDispatcher_(std::move(mainDispatcher)), effectScope_(effectScope), frameClock_(std::move(frameClock)) {}

Composer::~Composer() {
    forgetAll();
}

void Composer::compose(const std::function<void()>& content) {
    assertOnThread();
    Session session(*this);
    root_.previous = std::move(root_.children);
    root_.children.clear();
    root_.cursor = 0;
    stack_.assign(1, &root_);
    content();
    assert(stack_.size() == 1);
    endGroup();
    session.apply();
}

void Composer::apply() {
    std::vector<Slot*> slots;
    for (auto& group : forgotten_)
        collectForgets(*group, slots);
    for (Slot* slot : slots)
        slot->onForgotten();
    auto actions = std::move(afterApply_);
    afterApply_.clear();
    for (auto& action : actions)
        action();
    forgotten_.clear();
}

void Composer::forgetAll() {
    assertOnThread();
    for (auto& child : root_.children) {
        child->parent = nullptr;
        forgotten_.push_back(std::move(child));
    }
    root_.children.clear();
    std::vector<Slot*> slots;
    for (auto& group : forgotten_)
        collectForgets(*group, slots);
    for (Slot* slot : slots)
        slot->onForgotten();
    forgotten_.clear();
}

detail::Group& Composer::startGroup(const Site& site, AnyKey key) {
    assertOnThread();
    if (stack_.empty())
        throw platform::errors::StateError("Composable functions run only inside a composition");
    detail::Group& parent = *stack_.back();
    uint64_t id = siteHash(site);
    auto matches = [&](const std::unique_ptr<detail::Group>& g) { return g && g->site == id && g->key == key; };
#ifndef NDEBUG
    if (!key.isEmpty()) {
        for (const auto& sibling : parent.children) {
            if (sibling->site == id && sibling->key == key)
                throw platform::errors::StateError("A key was used twice in one list; keys must be unique");
        }
    }
#endif
    std::unique_ptr<detail::Group> group;
    auto& prev = parent.previous;
    if (parent.cursor < prev.size() && matches(prev[parent.cursor])) {
        group = std::move(prev[parent.cursor]);
    } else {
        for (size_t i = parent.cursor; i < prev.size(); ++i) {
            if (matches(prev[i])) {
                group = std::move(prev[i]);
                break;
            }
        }
    }
    while (parent.cursor < prev.size() && !prev[parent.cursor])
        ++parent.cursor;
    if (!group) {
        group = std::make_unique<detail::Group>();
        group->site = id;
        group->key = std::move(key);
        group->parent = &parent;
    }
    group->previous = std::move(group->children);
    group->children.clear();
    group->cursor = 0;
    detail::Group& ref = *group;
    parent.children.push_back(std::move(group));
    stack_.push_back(&ref);
    return ref;
}

void Composer::endGroup() {
    detail::Group& group = *stack_.back();
    for (auto& left : group.previous) {
        if (left) {
            left->parent = nullptr;
            forgotten_.push_back(std::move(left));
        }
    }
    group.previous.clear();
    stack_.pop_back();
}

uint64_t Composer::currentCompoundKey() const {
    uint64_t h = 0;
    size_t from = stack_.size();
    while (from > 1 && !stack_[from - 1]->keyRoot)
        --from;
    for (size_t depth = std::max<size_t>(from, 1); depth < stack_.size(); ++depth) {
        const detail::Group& parent = *stack_[depth - 1];
        const detail::Group& group = *stack_[depth];
        uint64_t occurrence = 0;
        for (const auto& sibling : parent.children) {
            if (sibling.get() == &group)
                break;
            if (sibling->site == group.site && sibling->key == group.key)
                ++occurrence;
        }
        h = mix(mix(h, group.site), mix(group.key.hash(), occurrence));
    }
    return h;
}

void Composer::pushLocals(std::vector<detail::ProvidedLocal> values) {
    for (auto& v : values)
        locals_ = std::make_shared<const detail::LocalLink>(detail::LocalLink{std::move(v), locals_});
}

void Composer::popLocals(size_t count) {
    for (; count > 0 && locals_; --count)
        locals_ = locals_->next;
}

const std::shared_ptr<const void>* Composer::findLocal(const void* local) const {
    for (const detail::LocalLink* link = locals_.get(); link; link = link->next.get()) {
        if (link->provided.local == local)
            return &link->provided.value;
    }
    return nullptr;
}

void Composer::runRestartable(detail::Group& group, std::function<void()> content) {
    if (!group.slot)
        group.slot = std::make_unique<detail::RestartSlot>(*this, group);
    auto* scope = dynamic_cast<detail::RestartSlot*>(group.slot.get());
    if (!scope)
        throw platform::errors::StateError("A remembered slot changed its type at one call site");
    scope->content = std::move(content);
    runScope(*scope);
}

bool Composer::runSkippable(detail::Group& group, AnyKey keys, std::function<void()> content) {
    if (!group.slot)
        group.slot = std::make_unique<detail::RestartSlot>(*this, group);
    auto* scope = dynamic_cast<detail::RestartSlot*>(group.slot.get());
    if (!scope)
        throw platform::errors::StateError("A remembered slot changed its type at one call site");
    if (scope->ran && !scope->invalid && scope->keys == keys && scope->emit == emit_ &&
        sameLocals(scope->locals.get(), locals_.get())) {
        group.children = std::move(group.previous);
        group.previous.clear();
        if (!emit_.applier || emit_.applier->keep(emit_.target, group))
            return false;
        group.previous = std::move(group.children);
        group.children.clear();
    }
    scope->ran = false;
    scope->keys = std::move(keys);
    scope->content = std::move(content);
    runScope(*scope);
    scope->ran = true;
    return true;
}

void Composer::runScope(detail::RestartSlot& scope) {
    unindex(scope);
    if (scope.invalid)
        std::erase(invalid_, &scope);
    scope.invalid = false;
    scope.locals = locals_;
    scope.emit = emit_;
    scope.depth = stack_.size();
    const size_t writesBefore = writesWhileComposing_.size();
    // Indexes what was read, also when the content throws.
    struct Index {
        Composer& self;
        detail::RestartSlot& scope;
        size_t writesBefore;
        ~Index() {
            for (const void* state : scope.reads)
                self.readers_[state].push_back(&scope);
            for (size_t i = writesBefore; i < self.writesWhileComposing_.size(); ++i) {
                if (scope.reads.count(self.writesWhileComposing_[i]))
                    self.markInvalid(scope);
            }
        }
    } index{*this, scope, writesBefore};
    detail::ReadObservation observation(&scope.reads);
    scope.content();
}

void Composer::unindex(detail::RestartSlot& scope) {
    for (const void* state : scope.reads) {
        auto it = readers_.find(state);
        if (it == readers_.end())
            continue;
        std::erase(it->second, &scope);
        if (it->second.empty())
            readers_.erase(it);
    }
    scope.reads.clear();
}

void Composer::dropScope(detail::RestartSlot& scope) {
    unindex(scope);
    scope.invalid = false;
    std::erase(invalid_, &scope);
}

void Composer::markInvalid(detail::RestartSlot& scope) {
    if (scope.invalid)
        return;
    scope.invalid = true;
    invalid_.push_back(&scope);
}

bool Composer::invalidateReaders(const void* state) {
    if (current == this)
        writesWhileComposing_.push_back(state);
    auto it = readers_.find(state);
    if (it == readers_.end())
        return false;
    for (detail::RestartSlot* scope : it->second)
        markInvalid(*scope);
    return true;
}

bool Composer::hasInvalidScopes() const {
    return !invalid_.empty();
}

bool Composer::recomposeInvalidScopes() {
    assertOnThread();
    if (invalid_.empty())
        return false;
    Session session(*this);
    // The ones marked while these compose wait for the next pass.
    auto marked = std::move(invalid_);
    invalid_.clear();
    std::stable_sort(marked.begin(), marked.end(),
                     [](const detail::RestartSlot* a, const detail::RestartSlot* b) { return a->depth < b->depth; });
    bool any = false;
    for (detail::RestartSlot* scope : marked) {
        // Composed within an outer scope already, or gone with a group an outer scope no longer reached.
        if (!scope->invalid || !attached(scope->group, root_))
            continue;
        recomposeScope(*scope);
        any = true;
    }
    session.apply();
    return any;
}

void Composer::recomposeScope(detail::RestartSlot& scope) {
    detail::Group& group = scope.group;
    stack_.clear();
    for (detail::Group* g = group.parent; g; g = g->parent)
        stack_.push_back(g);
    std::reverse(stack_.begin(), stack_.end());
    locals_ = scope.locals;
    emit_ = scope.emit;
    group.previous = std::move(group.children);
    group.children.clear();
    group.cursor = 0;
    stack_.push_back(&group);
    auto content = [&] {
        struct Close {
            Composer& self;
            ~Close() { self.endGroup(); }
        } close{*this};
        runScope(scope);
    };
    if (scope.emit.applier)
        scope.emit.applier->recompose(scope.emit.target, group, content);
    else
        content();
    stack_.clear();
    locals_.reset();
    emit_ = {};
}

void Composer::assertOnThread() const {
    assert(!mainDispatcher_ || mainDispatcher_->isCurrent());
}

}  // namespace orv::ui::runtime
