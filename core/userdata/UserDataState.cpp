#include "core/userdata/UserDataState.hpp"

#include <sstream>

#include "platform/concurrent/UncaughtErrors.hpp"

namespace orv::core::userdata {

std::ostream& user_data_state::operator<<(std::ostream& out, const UserDataState& state) {
    if (std::holds_alternative<user_data_state::Opening>(state))
        return out << "Opening";
    if (std::holds_alternative<user_data_state::Open>(state))
        return out << "Open";
    return out << "Unavailable(cause="
               << platform::concurrent::describeError(std::get<user_data_state::Unavailable>(state).cause) << ')';
}

platform::concurrent::StateFlow<database::UserDatabaseMends> UserDataStatus::mends() const {
    static const platform::concurrent::MutableStateFlow<database::UserDatabaseMends> none{
        database::UserDatabaseMends{}};
    return none.asStateFlow();
}

std::string toString(const UserDataState& state) {
    std::ostringstream out;
    out << state;
    return out.str();
}

}  // namespace orv::core::userdata
