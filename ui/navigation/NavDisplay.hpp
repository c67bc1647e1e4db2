#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors/StateError.hpp"
#include "ui/layout/Alignment.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/navigation/NavBackStack.hpp"
#include "ui/navigation/NavEntry.hpp"
#include "ui/navigation/NavEntryDecorator.hpp"
#include "ui/navigation/Scene.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::ui::navigation {

template <typename K>
struct NavDisplayOptions {
    layout::Modifier modifier{};
    layout::Alignment contentAlignment = layout::Alignment::TOP_START;
    // A back press while the scene has previous entries; none: the last element is removed.
    std::function<void()> onBack{};
    // None: each entry's saved state and a view-model store per element.
    std::optional<std::vector<NavEntryDecorator>> entryDecorators{};
    // Asked in order; the first scene given is shown, else the last entry alone.
    std::vector<std::shared_ptr<const SceneStrategy<K>>> sceneStrategies{};
    std::function<NavEntry<K>(const K&)> entryProvider{};
};

namespace detail {
struct ShownScene {
    const layout::Modifier& modifier;
    layout::Alignment contentAlignment;
    bool canGoBack;
    std::function<void()> onBack;
    runtime::AnyKey sceneKey;
    std::function<void()> content;
    std::vector<std::string> contentKeys;
    std::vector<NavEntryDecorator> decorators;
};
// The display's work that does not depend on the key type: the back handler, the scene under its key, and the
// decorators told of elements that left the stack once the composition that disposed them is applied.
void showScene(ShownScene scene);
// The display's default decorators, remembered at the current call site.
std::vector<NavEntryDecorator> defaultEntryDecorators();
}  // namespace detail

// Shows the back stack's top through the first scene a strategy gives (else the last entry alone), composed under
// the scene's key; a back press (in the navigation layer) calls onBack while the scene has previous entries. Each
// element's entry comes from `entryProvider`, with the content key set to the key's text and the element's
// identity, and its content wrapped by the decorators. No transitions. Throws StateError for an empty stack or a
// missing provider.
template <typename K>
void NavDisplay(const NavBackStack<K>& backStack, const NavDisplayOptions<K>& options,
                const runtime::Site& site = runtime::Site::current()) {
    runtime::detail::GroupScope group(site);
    const auto& elements = backStack.elements();
    if (elements.empty())
        throw platform::errors::StateError("A navigation display needs at least one entry on its back stack");
    if (!options.entryProvider)
        throw platform::errors::StateError("A navigation display needs an entry provider");
    std::vector<NavEntryDecorator> decorators =
        options.entryDecorators ? *options.entryDecorators : detail::defaultEntryDecorators();
    std::vector<NavEntry<K>> entries;
    std::vector<std::string> contentKeys;
    for (const auto& element : elements) {
        NavEntry<K> entry = options.entryProvider(element.key);
        entry.key = element.key;
        entry.contentKey = navKeyText(element.key) + "#" + std::to_string(element.id);
        entry.content = [decorators, contentKey = entry.contentKey, inner = std::move(entry.content)](const K& key) {
            detail::decorate(decorators, contentKey, [&] {
                if (inner)
                    inner(key);
            });
        };
        contentKeys.push_back(entry.contentKey);
        entries.push_back(std::move(entry));
    }
    std::shared_ptr<const Scene<K>> scene;
    for (const auto& strategy : options.sceneStrategies) {
        if (strategy && (scene = strategy->calculateScene(entries)))
            break;
    }
    if (!scene)
        scene = std::make_shared<SinglePaneScene<K>>(entries.back(),
                                                     std::vector<NavEntry<K>>(entries.begin(), entries.end() - 1));
    std::function<void()> onBack = options.onBack;
    if (!onBack) {
        onBack = [backStack] {
            if (!backStack.empty())
                backStack.removeLast();
        };
    }
    detail::showScene({options.modifier, options.contentAlignment, !scene->previousEntries().empty(), std::move(onBack),
                       scene->key(), [scene] { scene->content(); }, std::move(contentKeys), std::move(decorators)});
}

}  // namespace orv::ui::navigation
