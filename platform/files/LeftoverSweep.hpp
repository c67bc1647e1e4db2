#pragma once

#include "platform/files/FileSystem.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::platform::files {

// The temporary files of writeAtomically that a killed process left in one folder, removed
// (FileSystem::removeLeftovers) by the first sweep() and never again. A store sweeps at the start of each
// operation that lists or writes the folder rather than when it is made: the removal lists the whole folder, and a
// store is made on the thread that starts the program, before its window shows anything. Once one sweep is done,
// later ones return at once, so they never take a temporary file of a write under way.
// A store that lists the folder anyway takes its listing through listed(), which sweeps among what it found.
// Thread affinity: any thread; a sweep called while another runs waits for it.
class LeftoverSweep {
  public:
    LeftoverSweep(std::shared_ptr<FileSystem> fileSystem, std::filesystem::path folder, std::string_view tempSuffix);
    LeftoverSweep(const LeftoverSweep&) = delete;
    LeftoverSweep& operator=(const LeftoverSweep&) = delete;

    void sweep();
    // The folder's entries as FileSystem::listWithMetadata gives them, after the sweep: the first sweep removes the
    // leftovers among them (the folder looked through once) and leaves them out.
    std::optional<std::vector<ListedEntry>> listed();

  private:
    std::shared_ptr<FileSystem> fileSystem_;
    std::filesystem::path folder_;
    std::string tempSuffix_;
    std::once_flag once_;
};

}  // namespace orv::platform::files
