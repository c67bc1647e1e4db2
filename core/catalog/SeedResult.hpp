#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/model/TextForm.hpp"

namespace orv::core::catalog {

// The outcome of one seeding run.
struct SeedResult {
    // True only when the catalog was rebuilt.
    bool seeded = false;
    // Games and tracks written by the rebuild; 0 when not seeded.
    std::int32_t gameCount = 0;
    std::int32_t trackCount = 0;
    // English sentences about inputs the rebuild skipped; empty when not seeded.
    std::vector<std::string> warnings{};
    // Wall time of the run in whole milliseconds on a monotonic clock; 0 when the version test returned at once.
    std::int64_t elapsedMs = 0;
    bool operator==(const SeedResult&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SeedResult& r) {
    model::RecordText(out, "SeedResult")
        .field("seeded", r.seeded)
        .field("gameCount", r.gameCount)
        .field("trackCount", r.trackCount)
        .field("warnings", r.warnings)
        .field("elapsedMs", r.elapsedMs);
    return out;
}

}  // namespace orv::core::catalog
