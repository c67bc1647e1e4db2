#include "app/frame/HomeTab.hpp"

#include "app/resources/Res.hpp"

namespace orv::app::frame {

namespace strings = app::resources::Res::string;

std::string_view nameOf(HomeTab tab) {
    static constexpr std::array<std::string_view, 5> names{"CONSOLES", "GAMES", "TRACKS", "FAVORITES", "PLAYLIST"};
    return names[static_cast<size_t>(ordinal(tab))];
}

const ui::resources::TextResource& titleOf(HomeTab tab) {
    switch (tab) {
        case HomeTab::CONSOLES:
            return strings::tab_consoles();
        case HomeTab::GAMES:
            return strings::tab_games();
        case HomeTab::TRACKS:
            return strings::tab_tracks();
        case HomeTab::FAVORITES:
            return strings::tab_favorites();
        case HomeTab::PLAYLIST:
            break;
    }
    return strings::tab_playlist();
}

}  // namespace orv::app::frame
