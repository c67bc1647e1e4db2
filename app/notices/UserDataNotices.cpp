#include "app/notices/UserDataNotices.hpp"

#include <variant>

namespace orv::app::notices {

UserDataNotices::UserDataNotices(std::shared_ptr<core::userdata::UserDataStatus> status) : status_(std::move(status)) {}

bool UserDataNotices::shows(const core::userdata::UserDataState& state, bool acknowledged) {
    return std::holds_alternative<core::userdata::user_data_state::Unavailable>(state) && !acknowledged;
}

}  // namespace orv::app::notices
