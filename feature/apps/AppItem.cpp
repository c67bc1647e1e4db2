#include "feature/apps/AppItem.hpp"

#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelSpinner.hpp"
#include "design/component/OrvelText.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "feature/apps/Res.hpp"
#include "ui/foundation/Canvas.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/image/ImageDecoder.hpp"
#include "ui/input/Clickable.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/runtime/Remember.hpp"

#include <cmath>
#include <tuple>

namespace orv::feature::apps {

namespace component = design::component;
using component::Bitmap;
using ui::layout::Modifier;
using ui::runtime::MutableState;
using namespace ui::unit::literals;

namespace {

// The app's own icon is a small file; anything larger in its place is not it.
constexpr std::uint64_t MAX_OWN_ICON_BYTES = 1024 * 1024;

const ui::resources::TextResource& labelOf(AppAction action) {
    switch (action) {
        case AppAction::OPEN:
            return Res::string::action_open();
        case AppAction::GET:
            return Res::string::action_get();
        case AppAction::UPDATE:
            return Res::string::action_update();
        case AppAction::VIEW:
            break;
    }
    return Res::string::action_view();
}

// The picture scaled to fit the area, its aspect kept, centred; averaged when it shrinks.
void drawIcon(ui::layout::DrawScope& scope, const ui::graphics::ImageBitmap& bitmap) {
    if (bitmap.width() < 1 || bitmap.height() < 1)
        return;
    const ui::unit::IntRect at = component::pictureRect({bitmap.width(), bitmap.height()}, scope.size());
    const bool shrinks = at.width() < bitmap.width() || at.height() < bitmap.height();
    scope.canvas().drawImage(bitmap, {0, 0, bitmap.width(), bitmap.height()}, at,
                             shrinks ? ui::graphics::FilterQuality::AREA : ui::graphics::FilterQuality::BILINEAR);
}

void IconPicture(const Bitmap& bitmap, const std::string& tag) {
    ui::foundation::Canvas(Modifier().fillMaxSize().testTag(tag), [bitmap](ui::layout::DrawScope& scope) {
        if (bitmap)
            drawIcon(scope, *bitmap);
    });
}

// The app's own icon from the bundle, decoded once for as long as the icon stays.
void OwnIcon() {
    const auto lookup = ui::foundation::LocalResourceLookup.current();
    const ui::resources::ResourceEnvironment environment = ui::foundation::LocalResourceEnvironment.current();
    const Bitmap& bitmap = ui::runtime::remember([&]() -> Bitmap {
        if (!lookup)
            return nullptr;
        const auto bytes = lookup->bytesOf(Res::drawable::orveltide_icon(), environment, MAX_OWN_ICON_BYTES);
        if (!bytes)
            return nullptr;
        auto image = ui::image::tryDecodeImage(*bytes);
        if (!image)
            return nullptr;
        return std::make_shared<const ui::graphics::ImageBitmap>(image->width, image->height, std::move(image->pixels));
    });
    IconPicture(bitmap, "app-icon-missing");
}

struct IconState {
    MutableState<Bitmap> picture;
    MutableState<bool> missing;
};

platform::concurrent::Task<void> loadIcon(component::ArtworkImages* images, std::optional<std::string> url,
                                          IconState state) {
    if (!url || state.picture.value())
        co_return;
    Bitmap bitmap = co_await images->load(*url);
    state.picture.setValue(bitmap);
    state.missing.setValue(bitmap == nullptr);
}

}  // namespace

std::string secondLineOf(const std::optional<std::string>& versionText, const std::optional<std::string>& thisApp) {
    if (versionText && thisApp)
        return *versionText + " \u00B7 " + *thisApp;
    return versionText ? *versionText : thisApp.value_or(std::string{});
}

void AppIcon(const std::optional<std::string>& url, const AppIcons& icons, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    component::ArtworkImages* images = &icons.images();
    IconState& state = ui::runtime::remember(ui::runtime::Keys(url, images), [&] {
        return IconState{MutableState<Bitmap>(url ? images->peek(*url) : nullptr), MutableState<bool>(!url)};
    });
    ui::runtime::LaunchedEffect(std::make_tuple(url, images), loadIcon(images, url, state));
    ui::layout::Box(Modifier().size(AppIconSize), {.contentAlignment = ui::layout::Alignment::CENTER}, [&] {
        if (const Bitmap picture = state.picture.value()) {
            IconPicture(picture, "app-icon");
        } else if (state.missing.value()) {
            OwnIcon();
        } else {
            component::OrvelSpinner(std::nullopt, Modifier().testTag("app-icon-loading"), AppIconSpinnerSize);
        }
    });
}

void AppItem(const AppRow& row, const std::optional<std::string>& languageTag, const AppIcons& icons,
             const IntentHandler& onIntent, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    const design::theme::OrvelColors colors = design::theme::OrvelTheme::colors();
    const auto& typography = design::theme::OrvelTheme::typography();
    const ui::input::MutableInteractionSource& interactions =
        ui::runtime::remember([] { return ui::input::MutableInteractionSource(); });
    const bool pressed = interactions.isPressed();
    auto& handlers = ui::runtime::remember(ui::runtime::Keys(row, &onIntent), [&] {
        return std::pair<std::function<void()>, std::function<void()>>(
            [onIntent, row] { onIntent(intent::ShowPage{row}); }, [onIntent, row] { onIntent(intent::Act{row}); });
    });

    const std::optional<std::string> versionText =
        row.app.version ? std::optional(ui::foundation::stringResource(Res::string::apps_version(), *row.app.version))
                        : std::nullopt;
    const std::optional<std::string> thisApp =
        row.isThisApp ? std::optional(ui::foundation::stringResource(Res::string::apps_this_app())) : std::nullopt;
    const std::string secondLine = secondLineOf(versionText, thisApp);

    const Modifier modifier = Modifier()
                                  .fillMaxWidth()
                                  .background(pressed ? colors.text : ui::graphics::Color::TRANSPARENT)
                                  .then(ui::input::clickable(handlers.first, {.interactionSource = interactions}))
                                  .padding(4_dp, 4_dp);
    ui::layout::Row(
        modifier,
        {.horizontalArrangement = ui::layout::Arrangement::spacedBy(AppsGap),
         .verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY},
        [&] {
            AppIcon(row.app.iconUrl, icons);
            ui::layout::Column(Modifier().weight(1.f), [&] {
                component::OrvelText(row.app.titleIn(languageTag), {},
                                     {.color = pressed ? colors.surface : colors.text, .maxLines = 2});
                if (!secondLine.empty()) {
                    component::OrvelText(secondLine, {},
                                         {.style = typography.caption,
                                          .color = pressed ? colors.surface : colors.textDim,
                                          .maxLines = 1});
                }
            });
            if (row.action) {
                component::OrvelButton(
                    ui::foundation::stringResource(labelOf(*row.action)), handlers.second,
                    Modifier().sizeIn(AppActionMinWidth, ui::unit::Dp{NAN}, ui::unit::Dp{NAN}, ui::unit::Dp{NAN}));
            }
        });
}

}  // namespace orv::feature::apps
