#pragma once

#include <cstdint>
#include <string>

namespace orv::linuxos {

// One stored file of the imported-music folder.
struct ImportedFile {
    std::string name;
    std::int64_t sizeBytes = 0;

    bool operator==(const ImportedFile&) const = default;
};

}  // namespace orv::linuxos
