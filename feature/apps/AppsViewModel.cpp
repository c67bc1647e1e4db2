#include "feature/apps/AppsViewModel.hpp"

#include "platform/concurrent/WithContext.hpp"
#include "platform/lang/Overloaded.hpp"

namespace orv::feature::apps {

namespace apps = core::apps;
namespace concurrent = platform::concurrent;

namespace {

AppsState initialState(const apps::MorvaneAppsRepository& repository, apps::AppActions& actions) {
    if (!repository.offered())
        return {.status = AppsStatus::NOT_OFFERED};
    const apps::AppList cached = repository.cached();
    if (!cached)
        return {.status = AppsStatus::LOADING};
    return {.status = AppsStatus::READY, .rows = rowsOf(*cached, actions)};
}

std::vector<apps::MorvaneApp> appsOf(const std::vector<AppRow>& rows) {
    std::vector<apps::MorvaneApp> list;
    list.reserve(rows.size());
    for (const AppRow& row : rows)
        list.push_back(row.app);
    return list;
}

}  // namespace

AppsViewModel::AppsViewModel(std::shared_ptr<apps::MorvaneAppsRepository> repository,
                             std::shared_ptr<apps::AppActions> actions, std::function<void()> pause,
                             concurrent::DispatcherPtr main, concurrent::DispatcherPtr io)
    : ViewModel(std::move(main)),
      repository_(std::move(repository)),
      actions_(std::move(actions)),
      pause_(std::move(pause)),
      io_(std::move(io)),
      state_(initialState(*repository_, *actions_)) {
    if (state_.value().status != AppsStatus::NOT_OFFERED)
        load();
}

void AppsViewModel::load() {
    // The body holds the model only while it runs in the model's scope, which ends before the model goes.
    loadJob_ = viewModelScope().launch([](AppsViewModel& model) -> concurrent::Task<void> {
        const std::shared_ptr<apps::MorvaneAppsRepository> repository = model.repository_;
        const apps::AppsLoad load = co_await concurrent::withContext(
            model.io_, [repository](std::stop_token stop) { return repository->load(stop); });
        if (const auto* loaded = std::get_if<apps::AppsLoaded>(&load)) {
            model.state_.update([&](AppsState state) {
                state.status = AppsStatus::READY;
                state.rows = rowsOf(loaded->apps, *model.actions_);
                state.problem.reset();
                return state;
            });
        } else {
            const apps::AppsProblem problem = std::get<apps::AppsFailed>(load).problem;
            model.state_.update([&](AppsState state) {
                if (state.status != AppsStatus::READY) {
                    state.status = AppsStatus::FAILED;
                    state.problem = problem;
                }
                return state;
            });
        }
    }(*this));
}

void AppsViewModel::onIntent(const AppsIntent& intent) {
    std::visit(platform::lang::Overloaded{
                   [&](const intent::Retry&) {
                       if ((loadJob_ && loadJob_->isActive()) || state_.value().status == AppsStatus::NOT_OFFERED)
                           return;
                       state_.update([](AppsState state) {
                           state.status = AppsStatus::LOADING;
                           state.problem.reset();
                           return state;
                       });
                       load();
                   },
                   [&](const intent::Resumed&) {
                       state_.update([&](AppsState state) {
                           state.rows = rowsOf(appsOf(state.rows), *actions_);
                           return state;
                       });
                   },
                   [&](const intent::Act& act) { this->act(act.row); },
                   [&](const intent::ShowPage& show) {
                       openLink(show.row.app.pageUrl ? show.row.app.pageUrl : show.row.app.downloadUrl);
                   },
                   [&](const intent::ConfirmDownload&) {
                       std::optional<AppRow> taken;
                       state_.update([&](AppsState state) {
                           taken = state.confirming;
                           state.confirming.reset();
                           return state;
                       });
                       if (taken)
                           openLink(taken->app.downloadUrl);
                   },
                   [&](const intent::Dismiss&) {
                       state_.update([](AppsState state) {
                           state.confirming.reset();
                           state.notice.reset();
                           return state;
                       });
                   },
                   [&](const intent::Back&) { (void)effects_.trySend(AppsEffect::NavigateBack); },
               },
               intent);
}

void AppsViewModel::act(const AppRow& row) {
    if (!row.action)
        return;
    switch (*row.action) {
        case AppAction::OPEN:
            if (actions_->open(row.app.id)) {
                if (pause_)
                    pause_();
            } else {
                state_.update([&](AppsState state) {
                    state.notice = CannotOpen{row.app};
                    return state;
                });
            }
            return;
        case AppAction::GET:
        case AppAction::UPDATE:
            state_.update([&](AppsState state) {
                state.confirming = row;
                return state;
            });
            return;
        case AppAction::VIEW:
            openLink(row.app.pageUrl);
            return;
    }
}

void AppsViewModel::openLink(const std::optional<std::string>& url) {
    if (!url || actions_->openLink(*url))
        return;
    state_.update([](AppsState state) {
        state.notice = NoBrowser{};
        return state;
    });
}

}  // namespace orv::feature::apps
