// Composer: the group tree and its reconciliation.
//
// States: idle (no current composer) and composing (this composer is current, stack_ holds the open groups).
// compose() moves idle -> composing -> applying -> idle. While composing, startGroup() takes the matching group of
// the last composition from the parent's `previous` list (first the one at the cursor, else the first unclaimed
// one with the same site and key), or makes a new one; endGroup() forgets what the group did not reach this time.
// Applying runs onForgotten of forgotten slots (innermost first), then the afterApply actions (effects) in the
// order they were queued, then frees the forgotten groups.
#include "ui/runtime/Composer.hpp"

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
}  // namespace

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
    if (current == this)
        throw platform::errors::StateError("A composition cannot compose itself recursively");
    root_.previous = std::move(root_.children);
    root_.children.clear();
    root_.cursor = 0;
    stack_.assign(1, &root_);
    // Restores the idle state however content() ends. When it throws, the groups already closed keep their place
    // and queued effects are dropped; what was not reached is forgotten with the next successful pass.
    struct Session {
        Composer& self;
        Composer* previous = current;
        bool applied = false;
        explicit Session(Composer& c) : self(c) { current = &c; }
        ~Session() {
            current = previous;
            self.locals_.clear();
            if (!applied) {
                self.stack_.clear();
                self.afterApply_.clear();
            }
        }
    } session(*this);
    content();
    assert(stack_.size() == 1);
    endGroup();
    session.applied = true;
    current = session.previous;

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
    for (auto& child : root_.children)
        forgotten_.push_back(std::move(child));
    root_.children.clear();
    std::vector<Slot*> slots;
    for (auto& group : forgotten_)
        collectForgets(*group, slots);
    for (Slot* slot : slots)
        slot->onForgotten();
    forgotten_.clear();
}

detail::Group& Composer::startGroup(const Site& site, AnyKey key) {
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
        if (left)
            forgotten_.push_back(std::move(left));
    }
    group.previous.clear();
    stack_.pop_back();
}

uint64_t Composer::currentCompoundKey() const {
    uint64_t h = 0;
    for (size_t depth = 1; depth < stack_.size(); ++depth) {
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
        locals_.push_back(std::move(v));
}

void Composer::popLocals(size_t count) {
    locals_.resize(locals_.size() - count);
}

const std::shared_ptr<const void>* Composer::findLocal(const void* local) const {
    for (auto it = locals_.rbegin(); it != locals_.rend(); ++it) {
        if (it->local == local)
            return &it->value;
    }
    return nullptr;
}

}  // namespace orv::ui::runtime
