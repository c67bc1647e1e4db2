#pragma once

#include <memory>
#include <vector>

#include "ui/navigation/NavEntry.hpp"
#include "ui/runtime/AnyKey.hpp"

namespace orv::ui::navigation {

// What the display shows at once: one or more entries drawn by `content()`, under an identity `key()` (content
// of one key keeps its remembered state while the scene changes its entries) and with the entries that going back
// from it leaves (`previousEntries()`).
template <typename K>
class Scene {
  public:
    virtual ~Scene() = default;
    virtual runtime::AnyKey key() const = 0;
    virtual const std::vector<NavEntry<K>>& entries() const = 0;
    virtual const std::vector<NavEntry<K>>& previousEntries() const = 0;
    // Composes the scene; it calls each of its entries' Content().
    virtual void content() const = 0;
};

// Decides which scene shows the stack's entries (bottom first): a scene, or nullptr when it does not apply.
template <typename K>
class SceneStrategy {
  public:
    virtual ~SceneStrategy() = default;
    virtual std::shared_ptr<const Scene<K>> calculateScene(const std::vector<NavEntry<K>>& entries) const = 0;
};

// The scene the display falls back to: the last entry alone.
template <typename K>
class SinglePaneScene final : public Scene<K> {
  public:
    SinglePaneScene(NavEntry<K> entry, std::vector<NavEntry<K>> previous)
        : entries_{std::move(entry)}, previous_(std::move(previous)) {}
    runtime::AnyKey key() const override {
        return runtime::AnyKey::of(std::string("single pane ") + entries_.front().contentKey);
    }
    const std::vector<NavEntry<K>>& entries() const override { return entries_; }
    const std::vector<NavEntry<K>>& previousEntries() const override { return previous_; }
    void content() const override { entries_.front().Content(); }

  private:
    std::vector<NavEntry<K>> entries_;
    std::vector<NavEntry<K>> previous_;
};

}  // namespace orv::ui::navigation
