#pragma once

#include <exception>
#include <ostream>
#include <string>
#include <variant>

#include "core/database/UserDatabaseMend.hpp"
#include "platform/concurrent/StateFlow.hpp"

namespace orv::core::userdata {

namespace user_data_state {

// No decision yet: nothing has asked for user data.
struct Opening {
    bool operator==(const Opening&) const = default;
};
// user.db is open; user data is saved.
struct Open {
    bool operator==(const Open&) const = default;
};
// user.db could not be opened; user data is kept in memory for this run. Equal when the causes are the same
// exception object.
struct Unavailable {
    std::exception_ptr cause;
    bool operator==(const Unavailable&) const = default;
};

}  // namespace user_data_state

using UserDataState = std::variant<user_data_state::Opening, user_data_state::Open, user_data_state::Unavailable>;

namespace user_data_state {
// "Opening", "Open", "Unavailable(cause=<the cause's message>)". Beside the cases, so argument lookup finds it.
std::ostream& operator<<(std::ostream& out, const UserDataState& state);
}  // namespace user_data_state

using user_data_state::operator<<;
std::string toString(const UserDataState& state);

// Whether user data is being saved in this run. Thread affinity: any thread.
class UserDataStatus {
  public:
    virtual ~UserDataStatus() = default;
    // The current state at once, then every change.
    virtual platform::concurrent::StateFlow<UserDataState> state() const = 0;
    // How many of the user's changes could not be saved in user.db in this run although it is open (a write failed:
    // the file stayed locked by another program, can only be read, or the disk is full); nothing of such a change
    // was kept. Starts at 0; each failure adds one.
    virtual platform::concurrent::StateFlow<int> failedSaves() const = 0;
    // The mends of a damaged user.db in this run (a count of 0: none), each telling what could not be kept. The
    // current value at once, then every change. This default never mends.
    virtual platform::concurrent::StateFlow<database::UserDatabaseMends> mends() const;
};

}  // namespace orv::core::userdata
