#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "core/catalog/SoundtrackFileProbe.hpp"
#include "core/userdata/ImportedMusicRepository.hpp"
#include "platform/concurrent/Dispatcher.hpp"
#include "platform/concurrent/StateFlow.hpp"
#include "platform/log/Log.hpp"
#include "services/library/IncomingFile.hpp"
#include "services/library/MusicFolder.hpp"
#include "services/library/RememberedProbes.hpp"

namespace orv::services::library {

// Takes in the music the user picks (single files, the files of a folder, zip archives, m3u playlists): keeps
// what plays and what the library does not hold yet (the picked files are read and probed ahead of their storing,
// WORKERS at a time), stores GSF songs with the libraries they need, counts what
// happened and has the catalog refreshed. Also removes one imported file with the libraries only it used.
// Thread affinity: any thread; import and remove block (call them on the IO pool) and take one lock together.
class MusicImporter final : public core::userdata::ImportedMusicRepository {
  public:
    // Largest picked file or library read, and largest music file kept, in bytes.
    static constexpr std::uint64_t MAX_PICKED_BYTES = 33554432;
    static constexpr std::uint64_t MAX_MUSIC_BYTES = 8388608;
    // What one import may hold of GSF songs and libraries while their sets are gathered.
    static constexpr std::uint64_t DEFAULT_GSF_BUDGET_BYTES = std::uint64_t{1} << 30;
    // How many picked files are read and probed at once (each probe takes a decoder helper of its own), and how
    // many bytes of files read ahead of their storing may be held at most, those being read included (a file
    // larger than MAX_MUSIC_BYTES is not read ahead but when its turn comes).
    static constexpr int WORKERS = 8;
    static constexpr std::uint64_t AHEAD_BYTES = std::uint64_t{32} << 20;

    using PickedFiles = std::vector<std::shared_ptr<IncomingFile>>;
    // Collects what was picked (walking a picked folder, say); called inside import, so it counts as busy.
    using Pick = std::function<PickedFiles(std::stop_token)>;

    struct Collaborators {
        std::shared_ptr<MusicFolder> musicFolder;
        // The names of the built-in music files, never taken by an import.
        std::function<std::set<std::string>()> builtInNames;
        // True when the catalog already holds a file of this lower-case SHA-256.
        std::function<bool(const std::string&)> containsFile;
        std::shared_ptr<core::catalog::SoundtrackFileInspector> inspector;
        std::function<void(std::stop_token)> refreshCatalog;
        // Empties the play queue when it holds an item whose id begins with the given text.
        std::function<void(const std::string&)> dropQueueOf;
        // Told each file an import turns down, with its name and why (the screen shows only the counts); may be
        // empty.
        std::shared_ptr<platform::log::Log> log;
        // The catalog's inspector, told what each stored file was found to hold so that the refresh after the
        // import does not probe it again (RememberedProbes); may be empty.
        std::shared_ptr<RememberedProbes> remembered = nullptr;
    };

    explicit MusicImporter(Collaborators collaborators, std::uint64_t gsfBudgetBytes = DEFAULT_GSF_BUDGET_BYTES,
                           platform::concurrent::DispatcherPtr io = nullptr);

    // Imports what `pick` gives. A failure of the folder, the catalog or `pick` reaches the caller; files stored
    // before it stay, and the file list and the catalog are brought up to date with them first. A failure while
    // files are stored is also the last outcome (ImportFailure::NO_SPACE for an IoError of that kind).
    core::userdata::ImportOutcome import(const Pick& pick, std::stop_token stop = {});
    // Publishes, as the last outcome, that adding music found no file chooser on this desktop. Any thread.
    void noFileChooser();
    void remove(const std::string& name) override;

    platform::concurrent::Flow<bool> busy() override;
    platform::concurrent::Flow<std::vector<core::userdata::ImportedFile>> files() override;
    platform::concurrent::Flow<std::optional<core::userdata::ImportOutcome>> lastOutcome() override;

  private:
    class Run;

    core::userdata::ImportOutcome importNow(PickedFiles picked, std::stop_token stop);
    static void finishAfterFailure(Run& run);
    void refreshAfterFailure(const Run& run, std::stop_token stop);
    void collect(const std::string& songName, const std::vector<std::uint8_t>& bytes, std::vector<std::string>& into,
                 int depth);

    Collaborators c_;
    std::uint64_t gsfBudgetBytes_;
    platform::concurrent::DispatcherPtr io_;
    platform::concurrent::MutableStateFlow<int> folderVersion_{0};
    platform::concurrent::MutableStateFlow<std::optional<core::userdata::ImportOutcome>> lastOutcome_{std::nullopt};
    platform::concurrent::MutableStateFlow<int> runningImports_{0};
    std::mutex mutex_;  // one import or removal at a time
};

}  // namespace orv::services::library
