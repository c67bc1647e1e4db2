// Fuzzes the playlist import parser: any input either gives track ids or throws PlaylistFileException; the ids
// are distinct and usable, and writing them and reading that back gives the same ids.

#include <cstdlib>
#include <set>
#include <span>

#include "core/userdata/PlaylistFileException.hpp"
#include "core/userdata/TrackLinkM3u.hpp"

using orv::core::userdata::TrackLinkM3u;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const std::vector<std::string> ids = TrackLinkM3u::read(std::span(data, size));
        std::set<std::string> distinct(ids.begin(), ids.end());
        if (ids.empty() || distinct.size() != ids.size())
            std::abort();
        std::vector<TrackLinkM3u::Entry> entries;
        for (const std::string& id : ids)
            entries.push_back({id, id, "game", 1000});
        const std::string again = TrackLinkM3u::write(entries);
        if (TrackLinkM3u::read(std::span(reinterpret_cast<const uint8_t*>(again.data()), again.size())) != ids)
            std::abort();
    } catch (const orv::core::userdata::PlaylistFileException&) {
    }
    return 0;
}
