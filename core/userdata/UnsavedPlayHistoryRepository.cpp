/*
 * Builds a new list for each play, the recorded track first, cut at HISTORY_SIZE.
 */
#include "core/userdata/UnsavedPlayHistoryRepository.hpp"

namespace orv::core::userdata {

void UnsavedPlayHistoryRepository::record(const std::string& trackId) {
    recent_.update([&](const std::vector<std::string>& current) {
        std::vector<std::string> next;
        next.reserve(HISTORY_SIZE);
        next.push_back(trackId);
        for (const std::string& id : current) {
            if (next.size() == static_cast<size_t>(HISTORY_SIZE))
                break;
            // Dropping the old place keeps ids single: b recorded over a, b gives b, a.
            if (id != trackId)
                next.push_back(id);
        }
        return next;
    });
}

}  // namespace orv::core::userdata
