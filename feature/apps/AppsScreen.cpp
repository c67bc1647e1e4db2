#include "feature/apps/AppsScreen.hpp"

#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelDialog.hpp"
#include "design/component/OrvelSpinner.hpp"
#include "design/component/OrvelText.hpp"
#include "design/component/OrvelWindow.hpp"
#include "design/component/PixelIcon.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "feature/apps/Res.hpp"
#include "platform/lang/Overloaded.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/lifecycle/CollectAsState.hpp"
#include "ui/lifecycle/ResumeEffect.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/scroll/ScrollModifiers.hpp"
#include "ui/scroll/ScrollState.hpp"

namespace orv::feature::apps {

namespace component = design::component;
using ui::foundation::stringResource;
using ui::layout::Modifier;
using namespace ui::unit::literals;

namespace {

// The current locale's language tag, for the apps' titles.
std::string languageTag() {
    return ui::resources::languageTagOf(ui::foundation::LocalResourceEnvironment.current());
}

void Header(const std::function<void()>& onBack) {
    ui::layout::Row(Modifier(), {.verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY}, [&] {
        component::OrvelIconButton(component::PixelIcons::Back(), stringResource(Res::string::action_back()), onBack);
        ui::layout::Spacer(Modifier().width(4_dp));
        component::OrvelText(stringResource(Res::string::apps_title()), {},
                             {.style = design::theme::OrvelTheme::typography().heading, .maxLines = 1});
    });
}

void Content(const AppsState& state, const IntentHandler& onIntent, const AppIcons& appIcons,
             const std::function<void()>& onRetry) {
    if (state.status == AppsStatus::LOADING) {
        component::OrvelLoading(stringResource(Res::string::apps_loading()));
    } else if (state.status == AppsStatus::FAILED) {
        Message(stringResource(state.problem == core::apps::AppsProblem::SERVER ? Res::string::apps_error_server()
                                                                                : Res::string::apps_error_connection()),
                true);
        ui::layout::Spacer(Modifier().height(8_dp));
        component::OrvelButton(stringResource(Res::string::action_retry()), onRetry);
    } else if (state.status == AppsStatus::NOT_OFFERED) {
        Message(stringResource(Res::string::apps_not_offered()), false);
    } else if (state.rows.empty()) {
        Message(stringResource(Res::string::apps_empty()), false);
    } else {
        const std::string tag = languageTag();
        for (const AppRow& row : state.rows)
            AppItem(row, tag, appIcons, onIntent);
    }
}

}  // namespace

void Message(const std::string& text, bool failure, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    const auto colors = design::theme::OrvelTheme::colors();
    component::OrvelText(text, {}, {.color = failure ? colors.accent : colors.text});
}

void AppsScreen(const AppsState& state, const IntentHandler& onIntent, const AppIcons& appIcons,
                const Modifier& modifier, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    struct Callbacks {
        std::function<void()> back, retry, confirm, dismiss;
    };
    const Callbacks& callbacks = ui::runtime::remember(ui::runtime::Keys(&onIntent), [&] {
        return Callbacks{[onIntent] { onIntent(intent::Back{}); }, [onIntent] { onIntent(intent::Retry{}); },
                         [onIntent] { onIntent(intent::ConfirmDownload{}); },
                         [onIntent] { onIntent(intent::Dismiss{}); }};
    });
    const bool loading = state.status == AppsStatus::LOADING;
    const ui::scroll::ScrollState scroll = ui::scroll::rememberScrollState();

    Modifier column = modifier.fillMaxSize();
    if (!loading)
        column = column.then(ui::scroll::verticalScroll(scroll));
    ui::layout::Column(column, {.verticalArrangement = ui::layout::Arrangement::spacedBy(AppsGap)}, [&] {
        Header(callbacks.back);
        Modifier window = Modifier().fillMaxWidth();
        if (loading)
            window = window.weight(1.f);
        component::OrvelWindow(window, {}, [&] { Content(state, onIntent, appIcons, callbacks.retry); });
    });

    const std::string tag = languageTag();
    if (state.confirming) {
        const std::string title = state.confirming->app.titleIn(tag);
        const bool update = state.confirming->action == AppAction::UPDATE;
        component::OrvelDialog(
            callbacks.dismiss, stringResource(Res::string::action_download()), callbacks.confirm, {},
            {.title = title, .dismissText = stringResource(Res::string::action_cancel())}, [&] {
                component::OrvelText(stringResource(
                    update ? Res::string::apps_update_message() : Res::string::apps_download_message(), title));
            });
    }
    if (state.notice) {
        const std::string text =
            std::visit(platform::lang::Overloaded{
                           [](const NoBrowser&) { return stringResource(Res::string::apps_no_browser()); },
                           [&](const CannotOpen& notice) {
                               return stringResource(Res::string::apps_cannot_open(), notice.app.titleIn(tag));
                           },
                       },
                       *state.notice);
        component::OrvelDialog(callbacks.dismiss, stringResource(Res::string::action_ok()), callbacks.dismiss, {}, {},
                               [&] { component::OrvelText(text); });
    }
}

void AppsRoute(const std::shared_ptr<AppsViewModel>& viewModel, const AppIcons& appIcons, std::function<void()> onBack,
               const Modifier& modifier, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    const ui::runtime::MutableState<AppsState> state = ui::lifecycle::collectAsState(viewModel->state());
    const ui::runtime::MutableState<std::function<void()>> currentBack =
        ui::runtime::rememberUpdatedState(std::move(onBack));
    AppsViewModel* model = viewModel.get();
    ui::runtime::DisposableEffect(
        model, [viewModel, currentBack,
                main = ui::runtime::currentComposer().mainDispatcher()](ui::runtime::DisposableEffectScope& scope) {
            auto subscription = std::make_shared<platform::concurrent::Subscription>(
                viewModel->effects().collect(main, [currentBack](const AppsEffect& effect) {
                    if (effect == AppsEffect::NavigateBack) {
                        if (const std::function<void()> back = currentBack.value())
                            back();
                    }
                }));
            return scope.onDispose([subscription] { subscription->unsubscribe(); });
        });
    ui::lifecycle::LifecycleResumeEffect(model, [viewModel] {
        viewModel->onIntent(intent::Resumed{});
        return ui::lifecycle::PauseBlock{};
    });
    const IntentHandler& onIntent = ui::runtime::remember(ui::runtime::Keys(model), [&] {
        return IntentHandler([viewModel](const AppsIntent& intent) { viewModel->onIntent(intent); });
    });
    AppsScreen(state.value(), onIntent, appIcons, modifier);
}

}  // namespace orv::feature::apps
