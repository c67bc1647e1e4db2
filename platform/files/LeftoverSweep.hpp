#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace orv::platform::files {

class FileSystem;

// The temporary files of writeAtomically that a killed process left in one folder, removed
// (FileSystem::removeLeftovers) by the first sweep() and never again. A store sweeps at the start of each
// operation that lists or writes the folder rather than when it is made: the removal lists the whole folder, and a
// store is made on the thread that starts the program, before its window shows anything. Once one sweep is done,
// later ones return at once, so they never take a temporary file of a write under way.
// Thread affinity: any thread; a sweep called while another runs waits for it.
class LeftoverSweep {
  public:
    LeftoverSweep(std::shared_ptr<FileSystem> fileSystem, std::filesystem::path folder, std::string_view tempSuffix);
    LeftoverSweep(const LeftoverSweep&) = delete;
    LeftoverSweep& operator=(const LeftoverSweep&) = delete;

    void sweep();

  private:
    std::shared_ptr<FileSystem> fileSystem_;
    std::filesystem::path folder_;
    std::string tempSuffix_;
    std::once_flag once_;
};

}  // namespace orv::platform::files
