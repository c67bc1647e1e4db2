#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <variant>

#include "core/model/TextForm.hpp"
#include "core/userdata/BackupProblem.hpp"

namespace orv::services::favoritesbackup {

// The favorites job that runs.
enum class BackupWork { SAVING, RESTORING };

inline constexpr std::array<std::string_view, 2> BACKUP_WORK_NAMES{"SAVING", "RESTORING"};

constexpr std::string_view nameOf(BackupWork work) {
    return BACKUP_WORK_NAMES[static_cast<std::size_t>(work)];
}

inline std::ostream& operator<<(std::ostream& out, BackupWork work) {
    return out << nameOf(work);
}

namespace backup_outcome {

// A backup was written with `count` favorites (games and tracks together).
struct Saved {
    std::int32_t count = 0;
    bool operator==(const Saved&) const = default;
};

// A restore handed `count` favorites of the file (games and tracks together, all known to the catalog) to the
// favorites; those that were favorites already count too.
struct Restored {
    std::int32_t count = 0;
    bool operator==(const Restored&) const = default;
};

struct Failed {
    core::userdata::BackupProblem problem = core::userdata::BackupProblem::OTHER;
    bool operator==(const Failed&) const = default;
};

}  // namespace backup_outcome

// How the last favorites job ended.
using BackupOutcome = std::variant<backup_outcome::Saved, backup_outcome::Restored, backup_outcome::Failed>;

namespace backup_outcome {
// "Saved(count=<n>)", "Restored(count=<n>)", "Failed(problem=<PROBLEM>)".
inline std::ostream& operator<<(std::ostream& out, const BackupOutcome& outcome) {
    if (auto* saved = std::get_if<Saved>(&outcome)) {
        core::model::RecordText(out, "Saved").field("count", saved->count);
    } else if (auto* restored = std::get_if<Restored>(&outcome)) {
        core::model::RecordText(out, "Restored").field("count", restored->count);
    } else {
        core::model::RecordText(out, "Failed").field("problem", std::get<Failed>(outcome).problem);
    }
    return out;
}
}  // namespace backup_outcome

using backup_outcome::operator<<;

}  // namespace orv::services::favoritesbackup
