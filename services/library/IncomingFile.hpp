#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv::services::library {

// A file the user picked for importing. Blocking calls for the IO pool.
class IncomingFile {
  public:
    virtual ~IncomingFile() = default;

    // The picked file's own name, without any folder.
    virtual std::string name() const = 0;
    // Where it was picked, as the picker tells it.
    virtual std::string place() const = 0;
    // Its size in bytes as it is before it is read; none when that cannot be told (it is gone, or no regular file).
    virtual std::optional<std::uint64_t> size() = 0;
    // All bytes, or none when the file is larger than `limit` bytes or cannot be read. An import reads its files on
    // threads of its own, several files at once, each file once.
    virtual std::optional<std::vector<std::uint8_t>> read(std::uint64_t limit) = 0;
};

}  // namespace orv::services::library
