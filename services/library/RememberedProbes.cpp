#include "services/library/RememberedProbes.hpp"

#include <utility>

#include "platform/hash/Sha256.hpp"

namespace orv::services::library {

RememberedProbes::RememberedProbes(std::shared_ptr<core::catalog::SoundtrackFileInspector> inspector)
    : inspector_(std::move(inspector)) {}

std::optional<core::catalog::InspectedSoundtrack> RememberedProbes::inspect(std::span<const std::uint8_t> bytes,
                                                                            std::string* whyNot) {
    {
        std::unique_lock lock(mutex_);
        if (!remembered_.empty()) {
            lock.unlock();
            const std::string sha256 = platform::hash::Sha256::hex(bytes);
            lock.lock();
            // Each description serves once: the refresh reads each file once, and what it took is freed before
            // the refresh gives its memory back.
            if (auto found = remembered_.extract(sha256))
                return std::move(found.mapped());
        }
    }
    return inspector_->inspect(bytes, whyNot);
}

void RememberedProbes::remember(const std::string& sha256, core::catalog::InspectedSoundtrack soundtrack) {
    const std::lock_guard lock(mutex_);
    remembered_.insert_or_assign(sha256, std::move(soundtrack));
}

void RememberedProbes::forget() {
    std::unordered_map<std::string, core::catalog::InspectedSoundtrack> dropped;
    {
        const std::lock_guard lock(mutex_);
        dropped.swap(remembered_);
    }
}

}  // namespace orv::services::library
