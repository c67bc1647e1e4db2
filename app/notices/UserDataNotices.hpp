#pragma once

#include <algorithm>
#include <memory>

#include "core/userdata/UserDataState.hpp"
#include "platform/concurrent/StateFlow.hpp"

namespace orv::app::notices {

// Whether the user-data notice shows: exactly while the user data is unavailable (user.db could not be opened, so
// nothing the user changes is kept) and the user has not acknowledged it. The acknowledgement lives in memory for
// the rest of the process. A second notice says that a change could not be saved although user.db is open; it shows
// while user.db refused more changes than the user has acknowledged. A third says that user.db was found damaged and
// mended, and which kinds of data could not all be kept; it shows while there are more mends than the user has
// acknowledged. One for the whole process.
// Thread affinity: any thread.
class UserDataNotices {
  public:
    explicit UserDataNotices(std::shared_ptr<core::userdata::UserDataStatus> status);

    const std::shared_ptr<core::userdata::UserDataStatus>& status() const { return status_; }
    platform::concurrent::StateFlow<bool> acknowledged() const { return acknowledged_; }
    // Safe to call more than once.
    void acknowledge() { acknowledged_.setValue(true); }

    // Whether a notice shows for this state and acknowledgement (the notice reads both flows as it composes).
    static bool shows(const core::userdata::UserDataState& state, bool acknowledged);

    // How many refused changes the user has seen the notice for; `failedSaves` of the status beside it.
    platform::concurrent::StateFlow<int> acknowledgedFailedSaves() const { return acknowledgedFailedSaves_; }
    // The user saw the notice for the first `failedSaves` refused changes (a count never goes back).
    void acknowledgeFailedSaves(int failedSaves) {
        acknowledgedFailedSaves_.update([failedSaves](int seen) { return std::max(seen, failedSaves); });
    }
    static bool showsNotSaved(int failedSaves, int acknowledged) { return failedSaves > acknowledged; }

    // How many mends of a damaged user.db the user has seen the notice for; `mends` of the status beside it.
    platform::concurrent::StateFlow<int> acknowledgedMends() const { return acknowledgedMends_; }
    void acknowledgeMends(int mends) {
        acknowledgedMends_.update([mends](int seen) { return std::max(seen, mends); });
    }
    static bool showsMended(int mends, int acknowledged) { return mends > acknowledged; }

  private:
    std::shared_ptr<core::userdata::UserDataStatus> status_;
    platform::concurrent::MutableStateFlow<bool> acknowledged_{false};
    platform::concurrent::MutableStateFlow<int> acknowledgedFailedSaves_{0};
    platform::concurrent::MutableStateFlow<int> acknowledgedMends_{0};
};

}  // namespace orv::app::notices
