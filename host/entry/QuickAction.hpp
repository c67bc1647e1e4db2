#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/resources/LocalizedResource.hpp"
#include "ui/resources/ResourceEnvironment.hpp"
#include "ui/resources/ResourceLookup.hpp"

namespace orv::host::entry {

// The four shortcuts the desktop offers next to the program (the desktop file's actions): start playing, or open the
// Consoles, Games or Tracks tab. Declaration order is the order they are published and matched in.
enum class QuickAction { PLAY, CONSOLES, GAMES, TRACKS };

inline constexpr std::array<QuickAction, 4> QUICK_ACTIONS = {QuickAction::PLAY, QuickAction::CONSOLES,
                                                             QuickAction::GAMES, QuickAction::TRACKS};

// Frozen: the desktop file's actions carry these as --quick-action=<type>.
std::string_view typeOf(QuickAction action);
// The name of the action in the desktop file ("play", "consoles", "games", "tracks").
std::string_view actionNameOf(QuickAction action);
// The symbol the shortcut is shown with.
std::string_view iconOf(QuickAction action);
const ui::resources::TextResource& titleOf(QuickAction action);
// Whether the action opens a home tab (all but PLAY).
bool opensTab(QuickAction action);
// The action of exactly this type (no case folding); none for any other text.
std::optional<QuickAction> quickActionOfType(std::string_view type);

// What the host is handed: per action, in order, its type, its title and its icon.
using PublishedQuickActions = std::vector<std::vector<std::string>>;
using PublishQuickActions = std::function<void(const PublishedQuickActions&)>;

// Builds the list with the titles in `environment` and calls `host` once with it.
void publishQuickActions(const PublishQuickActions& host, const ui::resources::ResourceLookup& lookup,
                         const ui::resources::ResourceEnvironment& environment);

}  // namespace orv::host::entry
