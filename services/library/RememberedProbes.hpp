#pragma once

#include "core/catalog/SoundtrackFileProbe.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

namespace orv::services::library {

// The catalog's file inspector with what an import learnt: the files an import stored were probed already, so the
// catalog refresh after it takes their descriptions from here (by the SHA-256 of the bytes, each once) instead of
// asking the decoders again. Everything else goes to `inspector`. The import forgets what is left once its refresh
// is done; while nothing is remembered, an inspection costs no more than the inspector's.
// Thread affinity: any thread; safe for concurrent calls.
class RememberedProbes final : public core::catalog::SoundtrackFileInspector {
  public:
    explicit RememberedProbes(std::shared_ptr<core::catalog::SoundtrackFileInspector> inspector);

    std::optional<core::catalog::InspectedSoundtrack> inspect(std::span<const std::uint8_t> bytes,
                                                              std::string* whyNot = nullptr) override;

    // Keeps what the bytes of lower-case SHA-256 `sha256` were found to hold.
    void remember(const std::string& sha256, core::catalog::InspectedSoundtrack soundtrack);
    // Drops everything remembered.
    void forget();

  private:
    const std::shared_ptr<core::catalog::SoundtrackFileInspector> inspector_;
    std::mutex mutex_;
    std::unordered_map<std::string, core::catalog::InspectedSoundtrack> remembered_;  // guarded by mutex_
};

}  // namespace orv::services::library
