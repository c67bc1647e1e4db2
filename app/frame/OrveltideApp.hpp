#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/frame/FrameScreens.hpp"
#include "app/frame/HomeTab.hpp"
#include "core/addons/AddOnRepository.hpp"
#include "core/preferences/PreferenceEnums.hpp"
#include "core/preferences/UserPreferences.hpp"
#include "design/component/OrvelArtwork.hpp"
#include "design/layout/WindowFold.hpp"
#include "design/theme/OrvelFontStyle.hpp"
#include "design/theme/OrvelFrameStyle.hpp"
#include "platform/concurrent/StateFlow.hpp"
#include "ui/runtime/Composer.hpp"

namespace orv::app::frame {

// What the host gives the root. Every callback but the two pickers may be left empty (nothing happens).
struct OrveltideAppOptions {
    Action onPickMusicFiles;
    Action onPickMusicFolder;
    std::optional<design::layout::WindowFold> windowFold;
    // Told the theme's darkness when the root first shows and after each change.
    std::function<void(bool dark)> onDarkThemeChanged;
    Action onBackUpFavorites;
    Action onRestoreFavorites;
    Action onExportPlaylist;
    Action onImportPlaylist;
    Action onSharePlaylist;
    // A home tab a quick action asked for; the root returns to the home screen on it and then calls
    // onTabRequestHandled, after which the host clears the request.
    std::optional<HomeTab> requestedTab;
    Action onTabRequestHandled;
};

// What the frame itself reads of the services.
struct FrameServices {
    // The current preferences (CurrentPreferences): none until they are read.
    platform::concurrent::StateFlow<std::optional<core::preferences::UserPreferences>> preferences{
        platform::concurrent::MutableStateFlow<std::optional<core::preferences::UserPreferences>>()};
    // The app language (core::localization::AppLanguageFlow) the screens are composed in; none: the surrounding
    // resource environment as it is.
    std::optional<platform::concurrent::StateFlow<std::string>> language;
    // None: the design system's cache without pictures.
    std::shared_ptr<design::component::ArtworkImages> artworkImages;
    // None: no add action and no add-on snackbar.
    std::shared_ptr<core::addons::AddOnRepository> addOnRepository;
    // The stored look as the theme's styles; empty: the built-in style in the preference's place.
    std::function<const design::theme::OrvelFrameStyle&(core::preferences::FramePreference)> toFrameStyle;
    std::function<const design::theme::OrvelFontStyle&(core::preferences::FontPreference)> toFontStyle;
    // Told when a saved back stack could not be read.
    std::function<void(const std::string&)> warn;
};

// The whole user interface of one window: the theme of the current preferences (a blank themed screen until they
// are read), the back stack (saved with the window's saved state, starting at the library) and the home tab, the
// home screen and every screen of `screens` on one navigation display, list and detail side by side from
// OrvelBreakpoints' list-detail size up, the first-run welcome, the add-ons dialog and the user-data notice.
// Composable.
void OrveltideApp(const OrveltideAppOptions& options, const FrameServices& services, const FrameScreens& screens,
                  const ui::runtime::Site& site = ui::runtime::Site::current());

// The built-in frame and font styles in the places of the stored preferences (Classic for an unknown one).
const design::theme::OrvelFrameStyle& builtInFrameStyle(core::preferences::FramePreference preference);
const design::theme::OrvelFontStyle& builtInFontStyle(core::preferences::FontPreference preference);

}  // namespace orv::app::frame
