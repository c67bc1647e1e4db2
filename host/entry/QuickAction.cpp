/*
 * Keeps the fixed facts about the desktop's shortcuts in one table indexed by the enum's value,
 * which the small accessors read a field at a time. Turning a received type text back into an
 * action walks the same table in declaration order. Publishing takes each title in the given
 * environment, so a change of language needs another call.
 */
#include "host/entry/QuickAction.hpp"

#include "host/entry/Res.hpp"

namespace orv::host::entry {

namespace {

struct Entry {
    std::string_view type;
    std::string_view actionName;
    std::string_view icon;
    const ui::resources::TextResource& (*title)();
};

// The rows must stand in the enum's declaration order, since the value is the index: GAMES is 2
// and takes the third row. The table is static, so the returned reference outlives the call.
const Entry& entryOf(QuickAction action) {
    static const std::array<Entry, 4> entries = {{
        {"com.morvane.orveltide.play", "play", "play.fill", &Res::string::shortcut_play},
        {"com.morvane.orveltide.tab.consoles", "consoles", "gamecontroller.fill", &Res::string::shortcut_consoles},
        {"com.morvane.orveltide.tab.games", "games", "square.grid.2x2.fill", &Res::string::shortcut_games},
        {"com.morvane.orveltide.tab.tracks", "tracks", "music.note", &Res::string::shortcut_tracks},
    }};
    return entries[static_cast<std::size_t>(action)];
}

}  // namespace

std::string_view typeOf(QuickAction action) {
    return entryOf(action).type;
}

std::string_view actionNameOf(QuickAction action) {
    return entryOf(action).actionName;
}

std::string_view iconOf(QuickAction action) {
    return entryOf(action).icon;
}

const ui::resources::TextResource& titleOf(QuickAction action) {
    return entryOf(action).title();
}

bool opensTab(QuickAction action) {
    return action != QuickAction::PLAY;
}

std::optional<QuickAction> quickActionOfType(std::string_view type) {
    for (QuickAction action : QUICK_ACTIONS) {
        if (typeOf(action) == type)
            return action;
    }
    return std::nullopt;
}

void publishQuickActions(const PublishQuickActions& host, const ui::resources::ResourceLookup& lookup,
                         const ui::resources::ResourceEnvironment& environment) {
    PublishedQuickActions list;
    list.reserve(QUICK_ACTIONS.size());
    for (QuickAction action : QUICK_ACTIONS) {
        // The host reads these by position: type, title, icon.
        list.push_back(
            {std::string(typeOf(action)), lookup.stringOf(titleOf(action), environment), std::string(iconOf(action))});
    }
    host(list);
}

}  // namespace orv::host::entry
