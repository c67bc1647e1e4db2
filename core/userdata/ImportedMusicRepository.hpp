#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/model/TextForm.hpp"
#include "platform/concurrent/Flow.hpp"

namespace orv::core::userdata {

// Why an import stopped before it was through: nothing stopped it, the disk (or the quota) was full, or a file
// could not be stored or read for another reason.
enum class ImportFailure { NONE, NO_SPACE, NOT_STORED };

inline std::ostream& operator<<(std::ostream& out, ImportFailure failure) {
    switch (failure) {
        case ImportFailure::NONE:
            return out << "NONE";
        case ImportFailure::NO_SPACE:
            return out << "NO_SPACE";
        case ImportFailure::NOT_STORED:
            return out << "NOT_STORED";
    }
    return out;
}

// How one import went: files newly stored, files the library held already, files that could not be used; for
// an import that failed, what it did until then and why it stopped; or that nothing could be picked, since this
// desktop has no file chooser (all counts 0).
struct ImportOutcome {
    std::int32_t added = 0;
    std::int32_t alreadyThere = 0;
    std::int32_t rejected = 0;
    ImportFailure failure = ImportFailure::NONE;
    bool noFileChooser = false;
    bool operator==(const ImportOutcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ImportOutcome& o) {
    core::model::RecordText(out, "ImportOutcome")
        .field("added", o.added)
        .field("alreadyThere", o.alreadyThere)
        .field("rejected", o.rejected)
        .field("failure", o.failure)
        .field("noFileChooser", o.noFileChooser);
    return out;
}

// One file of the imported-music folder; `name` is unique there and is what remove takes.
struct ImportedFile {
    std::string name;
    std::int64_t sizeBytes = 0;
    bool operator==(const ImportedFile&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ImportedFile& f) {
    core::model::RecordText(out, "ImportedFile").field("name", f.name).field("sizeBytes", f.sizeBytes);
    return out;
}

// The user's imported music as the settings screen sees it; the music importer is its implementation.
// Thread affinity: any thread.
class ImportedMusicRepository {
  public:
    virtual ~ImportedMusicRepository() = default;

    // True from the moment an import is asked for (also while it waits for another) until the last running one
    // ended; a removal does not set it; equal values never follow each other.
    virtual platform::concurrent::Flow<bool> busy() = 0;
    // The files of the imported-music folder whose names have a known soundtrack format, sorted by name in
    // character-code order; the current list when collected, a new one after every import or removal.
    virtual platform::concurrent::Flow<std::vector<ImportedFile>> files() = 0;
    // The outcome of the last import finished or failed in this run; none before.
    virtual platform::concurrent::Flow<std::optional<ImportOutcome>> lastOutcome() = 0;
    // Removes the imported file of that name, one job at a time with the imports (waits for a running import).
    // Blocking: call it on the IO pool.
    virtual void remove(const std::string& name) = 0;
};

}  // namespace orv::core::userdata
