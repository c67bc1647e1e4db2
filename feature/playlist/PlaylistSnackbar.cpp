#include "feature/playlist/PlaylistSnackbar.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "design/component/OrvelSnackbar.hpp"
#include "feature/playlist/detail/HoldUntilCancelled.hpp"
#include "feature/playlist/resources/Res.hpp"
#include "platform/concurrent/Delay.hpp"
#include "platform/concurrent/Task.hpp"
#include "platform/lang/Overloaded.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/lifecycle/CollectAsState.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/runtime/Remember.hpp"

// Design note. Two independent things show: the latest change (a remembered Said, none at first) and the
// transfer's notice (collected while the window is shown). Each has its timer, an effect keyed on the shown value:
// a new value cancels the old timer and starts a full one. The change's serial number makes two equal changes in a
// row two values, so the second restarts the time. Notices are acknowledged by number, so the timer or the close
// button of a replaced notice leaves the newer one standing. The place of a shared file that nothing could show has
// no timer: only its close button acknowledges it.

namespace orv::feature::playlist {

namespace concurrent = platform::concurrent;
namespace strings = resources::Res::string;
namespace plurals = resources::Res::plurals;
using core::userdata::PlaylistChange;
using core::userdata::PlaylistNotice;
using ui::foundation::pluralStringResource;
using ui::foundation::stringResource;
using namespace ui::unit::literals;

namespace {

constexpr std::int64_t CHANGE_SHOWN_MS = 2000;
constexpr std::int64_t NOTICE_SHOWN_MS = 4000;
constexpr std::int64_t FAILURE_SHOWN_MS = 8000;

// The change on show and its serial number.
struct Said {
    PlaylistChange change;
    std::int32_t number = 0;
    bool operator==(const Said&) const = default;
};

using ShownChange = ui::runtime::MutableState<std::optional<Said>>;

// Shows every change the repository emits from now on, numbered from 0.
concurrent::Subscription showChanges(core::userdata::PlaylistRepository& repository, ShownChange shown,
                                     concurrent::DispatcherPtr main) {
    auto serial = std::make_shared<std::int32_t>(0);
    return repository.changes().collect(std::move(main), [shown, serial](const PlaylistChange& change) {
        shown.setValue(Said{change, (*serial)++});
    });
}

concurrent::Task<void> followChanges(std::shared_ptr<core::userdata::PlaylistRepository> repository, ShownChange shown,
                                     concurrent::DispatcherPtr main) {
    co_await detail::holdUntilCancelled(showChanges(*repository, shown, main));
}

concurrent::Task<void> hideLater(ShownChange shown, std::optional<Said> said) {
    if (!said)
        co_return;
    co_await concurrent::delay(CHANGE_SHOWN_MS);
    shown.setValue(std::nullopt);
}

concurrent::Task<void> acknowledgeLater(std::shared_ptr<orv::services::playlistfiles::PlaylistTransfer> transfer,
                                        std::optional<PlaylistNotice> notice) {
    namespace o = core::userdata::playlist_outcome;
    // Where a shared file lies stays until the user closes it: it is read, and perhaps typed, elsewhere.
    if (!notice || std::holds_alternative<o::SharedAt>(notice->outcome))
        co_return;
    const bool failed = std::holds_alternative<o::Failed>(notice->outcome);
    co_await concurrent::delay(failed ? FAILURE_SHOWN_MS : NOTICE_SHOWN_MS);
    transfer->acknowledge(notice->number);
}

// What failed, in the words of the job that failed.
const ui::resources::TextResource& failureText(core::userdata::PlaylistWork work) {
    using core::userdata::PlaylistWork;
    switch (work) {
        case PlaylistWork::IMPORTING:
            return strings::playlist_import_failed();
        case PlaylistWork::SHARING:
            return strings::playlist_share_failed();
        case PlaylistWork::EXPORTING:
            break;
    }
    return strings::playlist_export_failed();
}

const ui::resources::TextResource& problemText(core::userdata::PlaylistProblem problem) {
    using core::userdata::PlaylistProblem;
    switch (problem) {
        case PlaylistProblem::NOT_A_PLAYLIST:
            return strings::playlist_error_not_a_playlist();
        case PlaylistProblem::NOTHING_IN_LIBRARY:
            return strings::playlist_error_nothing_in_library();
        case PlaylistProblem::NO_PERMISSION:
            return strings::playlist_error_permission();
        case PlaylistProblem::NO_APP:
            return strings::playlist_error_no_app();
        case PlaylistProblem::NO_SPACE:
            return strings::playlist_error_no_space();
        case PlaylistProblem::NOT_READABLE:
            return strings::playlist_error_not_readable();
        case PlaylistProblem::OTHER:
            break;
    }
    return strings::playlist_error_other();
}

}  // namespace

void ChangeBar(const PlaylistChange& change, std::function<void()> onDismiss, const ui::layout::Modifier& modifier,
               const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    namespace c = core::userdata::playlist_change;
    const std::string message = std::visit(
        platform::lang::Overloaded{
            [](const c::Added& added) {
                if (added.count == 1)
                    return stringResource(strings::playlist_added_one());
                if (added.count == 0)
                    return stringResource(strings::playlist_already_there());
                return pluralStringResource(plurals::playlist_added_tracks(), added.count, added.count);
            },
            [](const c::Removed& removed) {
                if (removed.count == 1)
                    return stringResource(strings::playlist_removed());
                return pluralStringResource(plurals::playlist_removed_tracks(), removed.count, removed.count);
            },
        },
        change);
    design::component::OrvelSnackbar(message, stringResource(strings::action_dismiss()), std::move(onDismiss),
                                     modifier);
}

void PlaylistNoticeBar(const PlaylistNotice& notice, std::function<void()> onDismiss,
                       const ui::layout::Modifier& modifier, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    namespace o = core::userdata::playlist_outcome;
    std::string message;
    design::component::OrvelSnackbarOptions options;
    std::visit(platform::lang::Overloaded{
                   [&](const o::Exported& exported) {
                       message = pluralStringResource(plurals::playlist_exported(), exported.count, exported.count);
                   },
                   [&](const o::Imported& imported) {
                       message = pluralStringResource(plurals::playlist_imported(), imported.count, imported.count);
                       if (imported.missing >= 1)
                           options.detail =
                               pluralStringResource(plurals::playlist_missing(), imported.missing, imported.missing);
                   },
                   [&](const o::Failed& failed) {
                       message = stringResource(failureText(notice.work));
                       options.detail = stringResource(problemText(failed.problem));
                       options.isError = true;
                   },
                   [&](const o::SharedAt& shared) {
                       message = stringResource(strings::playlist_shared_here());
                       options.detail = shared.path;
                   },
               },
               notice.outcome);
    design::component::OrvelSnackbar(message, stringResource(strings::action_dismiss()), std::move(onDismiss), modifier,
                                     options);
}

void PlaylistSnackbar(std::shared_ptr<core::userdata::PlaylistRepository> repository,
                      std::shared_ptr<orv::services::playlistfiles::PlaylistTransfer> transfer,
                      const ui::layout::Modifier& modifier, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    ShownChange shown = ui::runtime::remember([] { return ShownChange(std::nullopt); });
    ui::runtime::LaunchedEffect(repository.get(),
                                followChanges(repository, shown, ui::runtime::currentComposer().mainDispatcher()));
    const std::optional<Said> said = shown.value();
    ui::runtime::LaunchedEffect(said, hideLater(shown, said));

    const std::optional<PlaylistNotice> notice = ui::lifecycle::collectAsState(transfer->notice()).value();
    ui::runtime::LaunchedEffect(notice, acknowledgeLater(transfer, notice));

    if (!notice && !said)
        return;
    ui::layout::Column(modifier, {.verticalArrangement = ui::layout::Arrangement::spacedBy(8_dp)}, [&] {
        if (notice) {
            const std::int32_t number = notice->number;
            PlaylistNoticeBar(*notice, [transfer, number] { transfer->acknowledge(number); });
        }
        if (said)
            ChangeBar(said->change, [shown]() mutable { shown.setValue(std::nullopt); });
    });
}

}  // namespace orv::feature::playlist
