#include "feature/apps/AppsModel.hpp"

#include "platform/lang/Overloaded.hpp"

#include <array>
#include <string_view>

namespace orv::feature::apps {

namespace {

constexpr std::array<std::string_view, 4> STATUS_NAMES{"LOADING", "READY", "FAILED", "NOT_OFFERED"};
constexpr std::array<std::string_view, 4> ACTION_NAMES{"OPEN", "GET", "UPDATE", "VIEW"};

template <typename T>
void writeOptional(std::ostream& out, const std::optional<T>& value) {
    if (value)
        out << *value;
    else
        out << "null";
}

}  // namespace

std::ostream& operator<<(std::ostream& out, AppsStatus status) {
    return out << STATUS_NAMES[static_cast<std::size_t>(status)];
}

std::ostream& operator<<(std::ostream& out, AppAction action) {
    return out << ACTION_NAMES[static_cast<std::size_t>(action)];
}

std::ostream& operator<<(std::ostream& out, const AppRow& row) {
    out << "AppRow(app=" << row.app << ", action=";
    writeOptional(out, row.action);
    return out << ", isThisApp=" << (row.isThisApp ? "true" : "false") << ')';
}

std::ostream& operator<<(std::ostream& out, const AppsState& state) {
    out << "AppsState(status=" << state.status << ", rows=[";
    const char* separator = "";
    for (const AppRow& row : state.rows) {
        out << separator << row;
        separator = ", ";
    }
    out << "], problem=";
    writeOptional(out, state.problem);
    out << ", confirming=";
    writeOptional(out, state.confirming);
    out << ", notice=";
    if (!state.notice) {
        out << "null";
    } else {
        std::visit(platform::lang::Overloaded{
                       [&](const NoBrowser&) { out << "NoBrowser"; },
                       [&](const CannotOpen& notice) { out << "CannotOpen(app=" << notice.app << ')'; },
                   },
                   *state.notice);
    }
    return out << ')';
}

std::vector<AppRow> rowsOf(const std::vector<core::apps::MorvaneApp>& apps, core::apps::AppActions& actions) {
    std::vector<AppRow> rows;
    for (const core::apps::MorvaneApp& app : apps) {
        if (!app.listed)
            continue;
        const bool isThisApp = app.isApp(actions.ownId());
        const bool canDownload = actions.canDownload();
        std::optional<AppAction> action;
        if (isThisApp) {
            if (canDownload && app.downloadUrl && app.versionCode > actions.ownVersionCode())
                action = AppAction::UPDATE;
        } else if (actions.isInstalled(app.id)) {
            action = AppAction::OPEN;
        } else if (canDownload && app.downloadUrl) {
            action = AppAction::GET;
        }
        if (!action && app.pageUrl)
            action = AppAction::VIEW;
        rows.push_back({app, action, isThisApp});
    }
    return rows;
}

}  // namespace orv::feature::apps
