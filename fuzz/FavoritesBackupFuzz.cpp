// Fuzzes the favorites backup reader: any input either reads or throws FavoritesBackupException; what it reads
// holds only usable, distinct ids, and writing it and reading that back gives the same favorites.

#include <cstdlib>
#include <set>
#include <span>

#include "core/userdata/FavoritesBackupException.hpp"
#include "core/userdata/FavoritesBackupFile.hpp"
#include "platform/text/Utf16.hpp"

namespace {

using orv::core::userdata::Favorite;
using orv::core::userdata::FavoritesBackupFile;

std::vector<FavoritesBackupFile::Entry> entriesOf(const std::vector<Favorite>& favorites) {
    std::set<std::string> ids;
    std::vector<FavoritesBackupFile::Entry> entries;
    for (const Favorite& favorite : favorites) {
        const std::size_t units = orv::platform::text::utf16Length(favorite.id);
        if (units == 0 || units > FavoritesBackupFile::MAX_ID_UNITS || !ids.insert(favorite.id).second)
            std::abort();
        entries.push_back({favorite, favorite.id, std::nullopt});
    }
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const orv::core::userdata::Favorites read = FavoritesBackupFile::read(std::span(data, size));
        const std::string again = FavoritesBackupFile::write(0, entriesOf(read.games), entriesOf(read.tracks));
        if (FavoritesBackupFile::read(std::span(reinterpret_cast<const uint8_t*>(again.data()), again.size())) != read)
            std::abort();
    } catch (const orv::core::userdata::FavoritesBackupException&) {
    }
    return 0;
}
