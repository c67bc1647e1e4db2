#include "services/addons/AddOnInstaller.hpp"

#include "platform/concurrent/CancelledError.hpp"
#include "platform/concurrent/First.hpp"
#include "platform/concurrent/WithContext.hpp"
#include "platform/text/Trim.hpp"
#include "services/addons/AddOnGuard.hpp"
#include "services/addons/InstallPipeline.hpp"
#include "services/addons/PackUnpacker.hpp"
#include "services/library/AddOnFiles.hpp"

#include <algorithm>
#include <map>
#include <new>
#include <set>

namespace orv::services::addons {
namespace {

namespace concurrent = platform::concurrent;
using concurrent::Task;
using concurrent::withContext;
using core::addons::AddOnException;
using core::addons::AddOnProblem;
using core::addons::AddOnResult;
using core::addons::AddOnState;
using core::addons::AddOnStatus;

}  // namespace

AddOnInstaller::AddOnInstaller(Given given) : given_(std::move(given)) {
    given_.appScope->launch(loadJob());
}

Task<void> AddOnInstaller::loadJob() {
    {
        const concurrent::AsyncMutex::Guard turn = co_await installerMutex_.lock();
        co_await withContext(given_.io, [this] { load(); });
    }
    loaded_.setValue(true);
}

void AddOnInstaller::load() {
    std::set<std::string> installed;
    try {
        given_.storage->deleteUnfinished();
        for (const library::InstalledAddOn& pack : given_.storage->installed())
            installed.insert(pack.id);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        given_.log->error("Could not read the installed add-ons", failure);
        installed.clear();
    }
    std::vector<AddOnState> states;
    for (const core::addons::KnownAddOn& pack : given_.knownPacks) {
        states.push_back(
            AddOnState{.id = pack.id,
                       .status = installed.contains(pack.id) ? AddOnStatus::INSTALLED : AddOnStatus::NOT_INSTALLED});
    }
    states_.set(std::move(states));
}

bool AddOnInstaller::start(const std::string& id, AddOnStatus from, AddOnStatus to) {
    bool found = false;
    states_.change(id, [&found, from, to](AddOnState state) {
        found = state.status == from;
        if (found) {
            state.status = to;
            state.problem = std::nullopt;
            if (to == AddOnStatus::DOWNLOADING)
                state.downloadedBytes = 0;
        }
        return state;
    });
    if (!found)
        return false;
    results_.update([&id](std::vector<AddOnResult> results) {
        std::erase_if(results, [&id](const AddOnResult& result) { return result.id == id; });
        return results;
    });
    return true;
}

void AddOnInstaller::install(const std::string& id) {
    if (!start(id, AddOnStatus::NOT_INSTALLED, AddOnStatus::DOWNLOADING))
        return;
    std::lock_guard lock(installJobsMutex_);
    installJobs_.insert_or_assign(id, given_.appScope->launch(installJob(id)));
}

void AddOnInstaller::cancel(const std::string& id) {
    const std::vector<AddOnState> now = states_.value();
    const bool downloading = std::any_of(now.begin(), now.end(), [&id](const AddOnState& state) {
        return state.id == id && state.status == AddOnStatus::DOWNLOADING;
    });
    if (!downloading)
        return;
    std::lock_guard lock(installJobsMutex_);
    if (const auto job = installJobs_.find(id); job != installJobs_.end())
        job->second->cancel();
}

bool AddOnInstaller::offered() const {
    return !platform::text::isBlank(given_.indexUrl);
}

void AddOnInstaller::uninstall(const std::string& id) {
    if (start(id, AddOnStatus::INSTALLED, AddOnStatus::UNINSTALLING))
        given_.appScope->launch(uninstallJob(id));
}

void AddOnInstaller::acknowledge(const AddOnResult& result) {
    results_.update([&result](std::vector<AddOnResult> results) {
        const auto shown = std::find(results.begin(), results.end(), result);
        if (shown != results.end())
            results.erase(shown);
        return results;
    });
}

void AddOnInstaller::publish(const std::string& id, std::optional<AddOnProblem> problem, bool uninstalled) {
    const std::int64_t number = resultCounter_.update([](std::int64_t last) { return last + 1; });
    results_.update([&](std::vector<AddOnResult> results) {
        results.push_back(AddOnResult{id, problem, number, uninstalled});
        return results;
    });
}

Task<void> AddOnInstaller::installJob(std::string id) {
    std::optional<AddOnProblem> problem;
    bool cancelled = false;
    try {
        const concurrent::AsyncMutex::Guard turn = co_await installerMutex_.lock();
        co_await withContext(given_.io, [this, id](std::stop_token stop) { installNow(id, stop); });
    } catch (const concurrent::CancelledError&) {
        cancelled = true;
    } catch (const AddOnException& failure) {
        given_.log->warn("Add-on " + id + " not installed (" + std::string(nameOf(failure.problem())) +
                         "): " + messageOf(failure));
        problem = failure.problem();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        given_.log->error("Add-on " + id + " not installed", failure);
        problem = AddOnProblem::DAMAGED;
    }
    states_.change(id, [cancelled, problem](AddOnState state) {
        if (!cancelled) {
            state.status = problem ? AddOnStatus::NOT_INSTALLED : AddOnStatus::INSTALLED;
            state.problem = problem;
        } else {
            state.status = AddOnStatus::NOT_INSTALLED;
        }
        state.downloadedBytes = 0;
        state.installProgress = std::nullopt;
        return state;
    });
    {
        std::lock_guard lock(installJobsMutex_);
        installJobs_.erase(id);
    }
    if (cancelled)
        throw concurrent::CancelledError{};
    publish(id, problem, false);
}

void AddOnInstaller::installNow(const std::string& id, std::stop_token stop) {
    PackUnpacker unpacker(*given_.storage, given_.gzip, given_.background);
    InstallPipeline(
        {*given_.storage, *given_.downloader, given_.indexUrl, given_.refreshCatalog, *given_.log, states_, unpacker})
        .run(id, std::move(stop));
}

Task<void> AddOnInstaller::uninstallJob(std::string id) {
    std::optional<AddOnProblem> problem;
    try {
        const concurrent::AsyncMutex::Guard turn = co_await installerMutex_.lock();
        co_await withContext(given_.io, [this, id](std::stop_token stop) { uninstallNow(id, stop); });
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        given_.log->error("Add-on " + id + " not uninstalled", failure);
        problem = AddOnProblem::NOT_REMOVED;
    }
    states_.change(id, [problem](AddOnState state) {
        state.status = problem ? AddOnStatus::INSTALLED : AddOnStatus::NOT_INSTALLED;
        state.problem = problem;
        return state;
    });
    publish(id, problem, true);
    if (!problem)
        lookUpSizes();
}

void AddOnInstaller::uninstallNow(const std::string& id, std::stop_token stop) {
    try {
        given_.playerCallback(id, stop);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        given_.log->warn("Add-on " + id + ": the player was not told it is going: " + failureText(failure));
    }
    concurrent::throwIfStopped(stop);
    given_.storage->deleteFile(id, library::AddOnFiles::descriptorFile);
    given_.refreshCatalog(stop);
    try {
        given_.storage->deletePack(id);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        given_.log->warn("Add-on " + id +
                         " is uninstalled, but not all its files are gone yet; the next start clears them away: " +
                         failureText(failure));
    }
    given_.log->info("Add-on " + id + " uninstalled");
}

void AddOnInstaller::lookUpSizes() {
    if (platform::text::isBlank(given_.indexUrl))
        return;
    given_.appScope->launch(sizesJob());
}

Task<void> AddOnInstaller::sizesJob() {
    const std::optional<concurrent::AsyncMutex::Guard> running = sizesMutex_.tryLock();
    if (!running)
        co_return;
    try {
        co_await concurrent::first(loaded_.asStateFlow(), [](bool loaded) { return loaded; });
        co_await withContext(given_.io, [this](std::stop_token stop) { lookUp(stop); });
    } catch (const AddOnException& failure) {
        given_.log->info("Add-on sizes not read (" + std::string(nameOf(failure.problem())) +
                         "): " + messageOf(failure));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        given_.log->warn("Add-on sizes not read: " + failureText(failure));
    }
}

void AddOnInstaller::lookUp(std::stop_token stop) {
    const std::vector<AddOnState> now = states_.value();
    if (std::all_of(now.begin(), now.end(),
                    [](const AddOnState& state) { return state.status == AddOnStatus::INSTALLED; }))
        return;
    const core::addons::AddOnIndex index = given_.downloader->index(given_.indexUrl, stop);
    // The first entry of an id counts, as for the install.
    std::map<std::string, core::addons::AddOnIndexEntry> entries;
    std::set<std::string> seen;
    for (const auto& entry : index.addons) {
        if (seen.insert(entry.id).second && entry.bytes >= 1)
            entries.emplace(entry.id, entry);
    }
    states_.changeAll([&entries](const AddOnState& state) {
        const auto entry = entries.find(state.id);
        return entry == entries.end() ? state : AddOnStates::withSizesOf(state, entry->second);
    });
}

}  // namespace orv::services::addons
