#include "feature/settings/AddOnSnackbar.hpp"

#include "design/component/OrvelSnackbar.hpp"
#include "feature/settings/AddOnRow.hpp"
#include "feature/settings/Res.hpp"
#include "platform/concurrent/Delay.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/lifecycle/CollectAsState.hpp"
#include "ui/runtime/Effects.hpp"

namespace orv::feature::settings {
namespace {

namespace strings = resources::Res::string;
using core::addons::AddOnResult;
using ui::foundation::stringResource;

platform::concurrent::Task<void> acknowledgeLater(std::shared_ptr<core::addons::AddOnRepository> repository,
                                                  std::optional<AddOnResult> result) {
    if (!result)
        co_return;
    co_await platform::concurrent::delay(result->problem ? PROBLEM_NOTICE_MS : NOTICE_MS);
    repository->acknowledge(*result);
}

}  // namespace

void AddOnSnackbar(const std::shared_ptr<core::addons::AddOnRepository>& repository,
                   const ui::layout::Modifier& modifier, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const std::vector<AddOnResult> results = ui::lifecycle::collectAsState(repository->results()).value();
        const std::optional<AddOnResult> shown =
            results.empty() ? std::nullopt : std::optional<AddOnResult>(results.front());
        // Keyed on the shown result: a new first result starts a full timer, one behind it leaves this one alone.
        ui::runtime::LaunchedEffect(shown, acknowledgeLater(repository, shown));
        if (shown)
            AddOnSnackbar(
                *shown, [repository, result = *shown] { repository->acknowledge(result); }, modifier);
    });
}

void AddOnSnackbar(const AddOnResult& result, std::function<void()> onDismiss, const ui::layout::Modifier& modifier,
                   const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const std::string name = addOnName(result.id);
        const ui::resources::TextResource& message =
            result.uninstalled
                ? (result.problem ? strings::addon_uninstall_failed_notice() : strings::addon_uninstalled_notice())
                : (result.problem ? strings::addon_failed_notice() : strings::addon_installed_notice());
        std::optional<std::string> detail;
        if (result.problem)
            detail = stringResource(problemMessage(*result.problem));
        design::component::OrvelSnackbar(stringResource(message, name), stringResource(strings::action_dismiss()),
                                         std::move(onDismiss), modifier,
                                         {.detail = detail, .isError = result.problem.has_value()});
    });
}

}  // namespace orv::feature::settings
