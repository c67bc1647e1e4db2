#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ui/runtime/SaveableStateRegistry.hpp"

namespace orv::ui::runtime {

// Keeps the saved state of content that comes and goes under a key (a navigation entry's screen): each provided
// content has a registry of its own; when the content leaves the composition its registry's values are kept under
// the key, and content provided under that key again gets them back. Saved-state keys inside are computed from the
// provider down, so the content finds its values wherever it is composed again. A handle: copies share one holder.
// Thread affinity: main thread only.
class SaveableStateHolder {
  public:
    SaveableStateHolder();

    // Composes `content` with the registry of `key`; a key is provided at one place at a time, except that content
    // moving from one place to another in one composition takes the values of the place it leaves.
    void SaveableStateProvider(const std::string& key, const std::function<void()>& content,
                               const Site& site = Site::current()) const;
    // Forgets what is kept under `key`; content of that key now in the composition keeps nothing when it leaves.
    void removeState(const std::string& key) const;
    // Whether values are kept under `key` (content that left) or content of that key is in the composition.
    bool holds(const std::string& key) const;

  private:
    struct Provided;
    struct State {
        std::map<std::string, SaveableStateRegistry::Values> saved;
        // The place each key is provided at now (the latest one while content moves).
        std::map<std::string, std::shared_ptr<Provided>> active;
    };
    std::shared_ptr<State> state_;
};

// A holder remembered at the call site (and kept in the surrounding saveable state).
SaveableStateHolder rememberSaveableStateHolder(const Site& site = Site::current());

}  // namespace orv::ui::runtime
