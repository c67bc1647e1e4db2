#pragma once

#include "core/apps/AppActions.hpp"
#include "core/apps/AppsLoad.hpp"
#include "core/apps/MorvaneApp.hpp"

#include <optional>
#include <ostream>
#include <variant>
#include <vector>

namespace orv::feature::apps {

// NOT_OFFERED: this build names no server for the list, so it is never loaded.
enum class AppsStatus { LOADING, READY, FAILED, NOT_OFFERED };

// A row's one button.
enum class AppAction {
    OPEN,    // another app that is installed: start it
    GET,     // another app this platform may download: download it, once confirmed
    UPDATE,  // this app, newer in the list with a download link: download it, once confirmed
    VIEW,    // open the app's page
};

std::ostream& operator<<(std::ostream& out, AppsStatus status);
std::ostream& operator<<(std::ostream& out, AppAction action);

struct AppRow {
    core::apps::MorvaneApp app;
    std::optional<AppAction> action;
    // The row shows this very app.
    bool isThisApp = false;

    bool operator==(const AppRow&) const = default;
};

std::ostream& operator<<(std::ostream& out, const AppRow& row);

// The platform refused to open a link.
struct NoBrowser {
    bool operator==(const NoBrowser&) const = default;
};
// The platform did not start the other app.
struct CannotOpen {
    core::apps::MorvaneApp app;
    bool operator==(const CannotOpen&) const = default;
};
// A message that waits for the user to dismiss it.
using AppsNotice = std::variant<NoBrowser, CannotOpen>;

struct AppsState {
    AppsStatus status = AppsStatus::LOADING;
    // In the list's order.
    std::vector<AppRow> rows;
    // Why the last load failed; only with FAILED.
    std::optional<core::apps::AppsProblem> problem;
    // The row whose download waits for the user's confirmation.
    std::optional<AppRow> confirming;
    std::optional<AppsNotice> notice;

    bool operator==(const AppsState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const AppsState& state);

// What the screen sends.
namespace intent {
struct Retry {
    bool operator==(const Retry&) const = default;
};
// The screen was resumed, its first showing included.
struct Resumed {
    bool operator==(const Resumed&) const = default;
};
// The row's button.
struct Act {
    AppRow row;
    bool operator==(const Act&) const = default;
};
// The row itself: its app's page.
struct ShowPage {
    AppRow row;
    bool operator==(const ShowPage&) const = default;
};
struct ConfirmDownload {
    bool operator==(const ConfirmDownload&) const = default;
};
// The confirmation or the notice closed.
struct Dismiss {
    bool operator==(const Dismiss&) const = default;
};
struct Back {
    bool operator==(const Back&) const = default;
};
}  // namespace intent

using AppsIntent = std::variant<intent::Retry, intent::Resumed, intent::Act, intent::ShowPage, intent::ConfirmDownload,
                                intent::Dismiss, intent::Back>;

// One-shot instructions to the route.
enum class AppsEffect { NavigateBack };

// The rows of the listed apps, in the list's order, each with the one action the platform allows:
//   this app     UPDATE when the platform downloads, the app has a download link and a version code above this
//                build's; else VIEW with a page link; else none
//   another app  OPEN when installed; else GET when the platform downloads and the app has a download link;
//                else VIEW with a page link; else none
// Asks `actions` synchronously (ownId and canDownload for every listed app, isInstalled for other apps,
// ownVersionCode on this app's row only). Main thread.
std::vector<AppRow> rowsOf(const std::vector<core::apps::MorvaneApp>& apps, core::apps::AppActions& actions);

}  // namespace orv::feature::apps
