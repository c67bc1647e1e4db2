#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/FileSystem.hpp"
#include "services/library/IncomingFile.hpp"

namespace orv::linux {

// The bytes of a file the user picked, or none when it is larger than `maxBytes` (seen from its size before it
// is read, and again in what was read), is no regular file (a FIFO or a device is refused before it could hang
// the reader), or cannot be read. An empty file gives empty bytes. Blocking; callers use the IO pool.
std::optional<std::vector<std::uint8_t>> readUrl(platform::files::FileSystem& files, const std::filesystem::path& path,
                                                 std::uint64_t maxBytes);

// A file the user picked, alone or inside a picked folder. `place` is where it lay below the picked folder:
// empty for a file picked on its own or lying directly in the folder, "/NES/Zelda" for one in folder Zelda
// inside folder NES. Thread affinity: any thread; read blocks.
class PickedFile final : public services::library::IncomingFile {
  public:
    PickedFile(std::filesystem::path path, std::string place, std::shared_ptr<platform::files::FileSystem> files);

    // The file's own name, or "music" when the path has none.
    std::string name() const override;
    std::string place() const override { return place_; }
    std::optional<std::uint64_t> size() override;
    std::optional<std::vector<std::uint8_t>> read(std::uint64_t limit) override;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::string place_;
    std::shared_ptr<platform::files::FileSystem> files_;
};

}  // namespace orv::linux
