#pragma once

#include <memory>

#include "core/userdata/UserDataState.hpp"
#include "platform/concurrent/StateFlow.hpp"

namespace orv::app::notices {

// Whether the user-data notice shows: exactly while the user data is unavailable (user.db could not be opened, so
// nothing the user changes is kept) and the user has not acknowledged it. The acknowledgement lives in memory for
// the rest of the process. One for the whole process.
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

  private:
    std::shared_ptr<core::userdata::UserDataStatus> status_;
    platform::concurrent::MutableStateFlow<bool> acknowledged_{false};
};

}  // namespace orv::app::notices
