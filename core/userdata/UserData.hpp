#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "core/database/UserDatabase.hpp"
#include "core/userdata/FavoritesRepository.hpp"
#include "core/userdata/PlayHistoryRepository.hpp"
#include "core/userdata/PlaylistRepository.hpp"
#include "core/userdata/UserDataState.hpp"
#include "platform/files/FileSystem.hpp"

namespace orv::core::userdata {

namespace detail {
class UserDataOpening;
}

// The user's favorites, play history and playlist. Either user.db opens and they are kept there, or it cannot be
// opened and they are kept in memory for this run; the decision is made once, by the first call that needs user
// data, and is final. The three repositories handed out route each call (and each collection of a flow) to the
// saved or the unsaved implementation; no caller learns which served it.
// Thread affinity: any thread. Repository calls block (the first one for the whole opening): call them on the IO
// pool. A flow collected before the decision waits, on the database's IO pool, for it and then follows the chosen
// implementation's flow. A change that user.db, once open, refuses is counted in failedSaves() and its failure
// passes on to the caller.
class UserData final : public UserDataStatus {
  public:
    // `beforeOpen` runs right before the opening query (the safety copy; its ordinary failures are ignored);
    // `onOpenFailure` is called once, with the cause, when the opening fails; `now` gives wall-clock ms since
    // 1970 to the repositories that store times. Building touches no file.
    UserData(std::shared_ptr<database::UserDatabase> database, std::function<void()> beforeOpen,
             std::function<void(std::exception_ptr)> onOpenFailure, std::function<std::int64_t()> now);
    ~UserData() override;

    platform::concurrent::StateFlow<UserDataState> state() const override;
    platform::concurrent::StateFlow<int> failedSaves() const override;
    platform::concurrent::StateFlow<database::UserDatabaseMends> mends() const override;

    const std::shared_ptr<FavoritesRepository>& favorites() const { return favorites_; }
    const std::shared_ptr<PlayHistoryRepository>& playHistory() const { return playHistory_; }
    const std::shared_ptr<PlaylistRepository>& playlist() const { return playlist_; }

  private:
    std::shared_ptr<detail::UserDataOpening> opening_;
    std::shared_ptr<FavoritesRepository> favorites_;
    std::shared_ptr<PlayHistoryRepository> playHistory_;
    std::shared_ptr<PlaylistRepository> playlist_;
};

// What the process gives its one UserData.
struct UserDataServices {
    std::filesystem::path databasePath{};  // "user.db" in the app's folder
    std::shared_ptr<platform::files::FileSystem> files{};
    platform::concurrent::DispatcherPtr io{};  // the database's pool; the process's IO pool when none
    std::function<std::int64_t()> now{};       // wall-clock ms since 1970
    std::function<void(std::string_view message, std::exception_ptr error)> logError{};
    std::function<void(std::string_view line)> logWarning{};   // a mend of a damaged file, in one line
    std::function<void(std::string_view text)> recordCrash{};  // the host's error recorder; may be empty
};

// UserData over user.db at `databasePath`, with the safety copy "<databasePath>.before-migration" kept before
// the opening, a failed opening written to the error log and handed to the crash recorder, and each mend of a
// damaged file written to the log as a warning.
std::shared_ptr<UserData> createUserData(UserDataServices services);

}  // namespace orv::core::userdata
