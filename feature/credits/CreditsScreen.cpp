#include "feature/credits/CreditsScreen.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelDialog.hpp"
#include "design/component/OrvelSpinner.hpp"
#include "design/component/OrvelText.hpp"
#include "design/component/OrvelWindow.hpp"
#include "design/component/PixelIcon.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "feature/credits/ReadableLicense.hpp"
#include "feature/credits/Res.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/input/Clickable.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/BoxWithConstraints.hpp"
#include "ui/layout/ComposeScene.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/lifecycle/CollectAsState.hpp"
#include "ui/runtime/AfterTheFirstFrame.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/scroll/ScrollModifiers.hpp"
#include "ui/scroll/ScrollState.hpp"

namespace orv::feature::credits {

namespace component = design::component;
using design::theme::OrvelTheme;
using ui::foundation::stringResource;
using ui::layout::Modifier;
using namespace ui::unit::literals;

namespace {

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? "" : ", ") + name;
    return out;
}

// The title row both screens open with: the back button, then the title on one line.
void Header(const std::string& title, const std::function<void()>& onBack) {
    ui::layout::Row(Modifier(), {.verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY}, [&] {
        component::OrvelIconButton(component::PixelIcons::Back(), stringResource(Res::string::action_back()), onBack);
        ui::layout::Spacer(Modifier().width(4_dp));
        component::OrvelText(title, {}, {.style = OrvelTheme::typography().heading, .maxLines = 1});
    });
}

// The developer's name as a link: inverted colours while pressed, no other press feedback.
void Developer(const std::function<void()>& onClick) {
    const auto colors = OrvelTheme::colors();
    const ui::input::MutableInteractionSource& interactions =
        ui::runtime::remember([] { return ui::input::MutableInteractionSource(); });
    const bool pressed = interactions.isPressed();
    const Modifier row =
        Modifier()
            .fillMaxWidth()
            .background(pressed ? colors.text : ui::graphics::Color::TRANSPARENT)
            .then(ui::input::clickable(onClick, {.role = ui::layout::Role::BUTTON,
                                                 .onClickLabel = stringResource(Res::string::credits_open_developer()),
                                                 .interactionSource = interactions}))
            .padding(4_dp, 4_dp);
    component::OrvelText(stringResource(Res::string::credits_developer_name()), row,
                         {.color = pressed ? colors.surface : colors.accent});
}

// All paragraphs: what the long texts compose from the frame after the first.
constexpr std::size_t EVERY_PARAGRAPH = std::numeric_limits<std::size_t>::max();

// A long text as paragraphs in the caption style, one caption line apart; the line breaks inside a paragraph
// stay. The paragraphs are worked out once per text; no more than `left` are composed, and `left` goes down by
// those that are.
void Paragraphs(const std::string& text, std::size_t& left) {
    const auto& caption = OrvelTheme::typography().caption;
    const ui::unit::Density density = ui::layout::LocalDensity.current();
    const ui::unit::Dp gap = density.toDp(density.roundToPx(caption.lineHeight.value_or(caption.fontSize)));
    const std::vector<std::string>& paragraphs =
        ui::runtime::remember(ui::runtime::Keys(text), [&] { return paragraphsOf(text); });
    const std::size_t shown = std::min(left, paragraphs.size());
    if (left != EVERY_PARAGRAPH)
        left -= shown;
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0)
            ui::layout::Spacer(Modifier().height(gap));
        component::OrvelText(paragraphs[i], {}, {.style = caption});
    }
}

void NoticeText(const Notice& notice) {
    component::OrvelText(stringResource(*notice.name));
    component::OrvelText(stringResource(*notice.text), {},
                         {.style = OrvelTheme::typography().caption, .color = OrvelTheme::colors().textDim});
}

// The included notices; their texts compose no more than `left` paragraphs (see Paragraphs), and a text is left
// out once none are left.
void IncludedNoticesText(const IncludedNotices& included, std::size_t& left) {
    const auto& caption = OrvelTheme::typography().caption;
    const auto dim = OrvelTheme::colors().textDim;
    component::OrvelText(stringResource(Res::string::licenses_play_services_hint()), {},
                         {.style = caption, .color = dim});
    if (!included.apache.empty()) {
        ui::layout::Spacer(Modifier().height(NoticeGap));
        component::OrvelText(stringResource(Res::string::licenses_play_services_apache()));
        component::OrvelText(joined(included.apache), {}, {.style = caption, .color = dim});
    }
    for (const IncludedText& text : included.texts) {
        if (left == 0)
            break;
        ui::runtime::key(joined(text.names), [&] {
            ui::layout::Spacer(Modifier().height(NoticeGap));
            component::OrvelText(joined(text.names));
            Paragraphs(text.text, left);
        });
    }
}

// The caption lines a text takes at least: one per line it has (a line may wrap into more).
std::size_t linesOf(std::string_view text) {
    return 1 + static_cast<std::size_t>(std::ranges::count(text, '\n'));
}

// How many paragraphs the long texts (the included notices' texts, then the licences, as they come down the
// screen) compose: all of them from the frame after the first; before that those that can be on the first screen,
// `viewport` high. Each line of a text (its line breaks stay) takes at least a caption line (the screen's smallest),
// and so does the gap between two paragraphs: so counted, the title row, the credited notices, the included
// notices' hint, Apache list and names, and the paragraphs. Everything else (window titles, gaps between windows
// and notices, padding) is counted as nothing.
std::size_t paragraphsComposed(const LicensesState& state, ui::unit::Dp viewport) {
    if (ui::runtime::afterTheFirstFrame() || !std::isfinite(viewport.value))
        return EVERY_PARAGRAPH;
    const auto& caption = OrvelTheme::typography().caption;
    const ui::unit::Density density = ui::layout::LocalDensity.current();
    const float line = density.toDp(density.roundToPx(caption.lineHeight.value_or(caption.fontSize))).value;
    const auto lines = static_cast<std::size_t>(std::ceil(viewport.value / line));
    std::size_t above = 1;  // in caption lines: the title row
    for (const Notice& notice : creditedNotices())
        above += linesOf(stringResource(*notice.name)) + linesOf(stringResource(*notice.text));
    if (!state.included.apache.empty() || !state.included.texts.empty())
        above += linesOf(stringResource(Res::string::licenses_play_services_hint()));
    if (!state.included.apache.empty())
        above += linesOf(stringResource(Res::string::licenses_play_services_apache())) + 1;
    std::size_t counted = 0;
    // Whether the screen is full within `text`.
    const auto fills = [&](const std::string& text) {
        const std::vector<std::string> paragraphs = paragraphsOf(text);
        for (std::size_t k = 0; k < paragraphs.size(); ++k) {
            above += (k > 0 ? 1 : 0) + linesOf(paragraphs[k]);
            ++counted;
            if (above >= lines)
                return true;
        }
        return false;
    };
    for (const IncludedText& text : state.included.texts) {
        ++above;  // its names
        if (fills(text.text))
            return counted;
    }
    for (const License license : LICENSES) {
        const auto text = state.texts.find(license);
        if (text != state.texts.end() && fills(text->second))
            return counted;
    }
    return EVERY_PARAGRAPH;
}

// Subscribes the route's effect handler for as long as it stays with the same model.
template <typename Model, typename Effect>
void CollectEffects(const std::shared_ptr<Model>& viewModel, std::function<void(Effect)> handle) {
    const ui::runtime::MutableState<std::function<void(Effect)>> current =
        ui::runtime::rememberUpdatedState(std::move(handle));
    ui::runtime::DisposableEffect(viewModel.get(),
                                  [viewModel, current, main = ui::runtime::currentComposer().mainDispatcher()](
                                      ui::runtime::DisposableEffectScope& scope) {
                                      auto subscription = std::make_shared<platform::concurrent::Subscription>(
                                          viewModel->effects().collect(main, [current](const Effect& effect) {
                                              if (const std::function<void(Effect)> handler = current.value())
                                                  handler(effect);
                                          }));
                                      return scope.onDispose([subscription] { subscription->unsubscribe(); });
                                  });
}

}  // namespace

void CreditsScreen(const CreditsState& state, const CreditsIntentHandler& onIntent, const Modifier& modifier,
                   const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    struct Callbacks {
        std::function<void()> back, developer, licenses, dismiss;
    };
    const Callbacks& callbacks = ui::runtime::remember(ui::runtime::Keys(&onIntent), [&] {
        return Callbacks{[onIntent] { onIntent(CreditsIntent::Back); },
                         [onIntent] { onIntent(CreditsIntent::OpenDeveloper); },
                         [onIntent] { onIntent(CreditsIntent::OpenLicenses); },
                         [onIntent] { onIntent(CreditsIntent::DismissNotice); }};
    });
    const ui::scroll::ScrollState scroll = ui::scroll::rememberScrollState();
    const Modifier window = Modifier().fillMaxWidth();
    ui::layout::Column(
        modifier.fillMaxSize().then(ui::scroll::verticalScroll(scroll)),
        {.verticalArrangement = ui::layout::Arrangement::spacedBy(CreditsGap)}, [&] {
            Header(stringResource(Res::string::credits_title()), callbacks.back);
            component::OrvelWindow(window, {.title = stringResource(Res::string::credits_developer())},
                                   [&] { Developer(callbacks.developer); });
            component::OrvelWindow(window, {.title = stringResource(Res::string::credits_resources())}, [] {
                for (const TextResource* resource : creditedResources())
                    component::OrvelText(stringResource(*resource));
            });
            component::OrvelWindow(window, {.title = stringResource(Res::string::credits_licenses())}, [&] {
                ui::layout::Row(
                    Modifier(), {.verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY}, [&] {
                        ui::layout::Column(Modifier().weight(1.f), [] {
                            for (const TextResource* software : creditedSoftware())
                                component::OrvelText(stringResource(*software));
                        });
                        ui::layout::Spacer(Modifier().width(8_dp));
                        component::OrvelButton(stringResource(Res::string::action_license()), callbacks.licenses);
                    });
            });
            component::OrvelWindow(window, {.title = stringResource(Res::string::credits_legal())}, [] {
                component::OrvelText(stringResource(Res::string::credits_legal_text()), {},
                                     {.style = OrvelTheme::typography().caption});
            });
            component::OrvelWindow(window, {.title = stringResource(Res::string::credits_version())},
                                   [&] { component::OrvelText(state.version); });
        });
    if (state.noBrowser) {
        component::OrvelDialog(callbacks.dismiss, stringResource(Res::string::action_ok()), callbacks.dismiss, {}, {},
                               [] { component::OrvelText(stringResource(Res::string::credits_no_browser())); });
    }
}

void CreditsRoute(const std::shared_ptr<CreditsViewModel>& viewModel, std::function<void()> onBack,
                  std::function<void()> onOpenLicenses, const Modifier& modifier, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    const ui::runtime::MutableState<CreditsState> state = ui::lifecycle::collectAsState(viewModel->state());
    CollectEffects<CreditsViewModel, CreditsEffect>(
        viewModel, [onBack = std::move(onBack), onOpenLicenses = std::move(onOpenLicenses)](CreditsEffect effect) {
            const std::function<void()>& callback = effect == CreditsEffect::NavigateBack ? onBack : onOpenLicenses;
            if (callback)
                callback();
        });
    const CreditsIntentHandler& onIntent = ui::runtime::remember(ui::runtime::Keys(viewModel.get()), [&] {
        return CreditsIntentHandler([viewModel](CreditsIntent intent) { viewModel->onIntent(intent); });
    });
    CreditsScreen(state.value(), onIntent, modifier);
}

void LicensesScreen(const LicensesState& state, const LicensesIntentHandler& onIntent, const Modifier& modifier,
                    const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    const std::function<void()>& back = ui::runtime::remember(ui::runtime::Keys(&onIntent), [&] {
        return std::function<void()>([onIntent] { onIntent(LicensesIntent::Back); });
    });
    const bool loading = state.texts.empty();
    const ui::scroll::ScrollState scroll = ui::scroll::rememberScrollState();
    ui::layout::BoxWithConstraints(modifier.fillMaxSize(), {}, [&](const ui::layout::BoxWithConstraintsScope& box) {
        Modifier column = Modifier().fillMaxSize();
        if (!loading)
            column = column.then(ui::scroll::verticalScroll(scroll));
        ui::layout::Column(column, {.verticalArrangement = ui::layout::Arrangement::spacedBy(CreditsGap)}, [&] {
            Header(stringResource(Res::string::credits_licenses()), back);
            if (loading) {
                component::OrvelWindow(Modifier().fillMaxWidth().weight(1.f), {}, [] {
                    component::OrvelLoading(stringResource(Res::string::licenses_loading()));
                });
                return;
            }
            const Modifier window = Modifier().fillMaxWidth();
            component::OrvelWindow(window, {.title = stringResource(Res::string::credits_software())}, [] {
                bool first = true;
                for (const Notice& notice : creditedNotices()) {
                    if (!first)
                        ui::layout::Spacer(Modifier().height(NoticeGap));
                    first = false;
                    NoticeText(notice);
                }
            });
            std::size_t left = paragraphsComposed(state, box.maxHeight);
            if (!state.included.apache.empty() || !state.included.texts.empty()) {
                component::OrvelWindow(window, {.title = stringResource(Res::string::licenses_play_services())},
                                       [&] { IncludedNoticesText(state.included, left); });
            }
            for (const License license : LICENSES) {
                if (left == 0)
                    break;
                ui::runtime::key(static_cast<int>(license), [&] {
                    const auto text = state.texts.find(license);
                    const std::string empty;
                    component::OrvelWindow(window, {.title = stringResource(titleOf(license))},
                                           [&] { Paragraphs(text == state.texts.end() ? empty : text->second, left); });
                });
            }
        });
    });
}

void LicensesRoute(const std::shared_ptr<LicensesViewModel>& viewModel, std::function<void()> onBack,
                   const Modifier& modifier, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    const ui::runtime::MutableState<LicensesState> state = ui::lifecycle::collectAsState(viewModel->state());
    CollectEffects<LicensesViewModel, LicensesEffect>(viewModel, [onBack = std::move(onBack)](LicensesEffect) {
        if (onBack)
            onBack();
    });
    const LicensesIntentHandler& onIntent = ui::runtime::remember(ui::runtime::Keys(viewModel.get()), [&] {
        return LicensesIntentHandler([viewModel](LicensesIntent intent) { viewModel->onIntent(intent); });
    });
    LicensesScreen(state.value(), onIntent, modifier);
}

}  // namespace orv::feature::credits
