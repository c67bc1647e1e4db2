#include "platform/files/FileSystem.hpp"

#include "platform/files/IoError.hpp"

#include <exception>
#include <stdexcept>
#include <string>

namespace orv::platform::files {

void FileSystem::writeAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                                 std::string_view tempSuffix) {
    if (tempSuffix.empty() || tempSuffix.find('/') != std::string_view::npos) {
        throw std::invalid_argument("A temporary suffix must be a non-empty name part: " + std::string(tempSuffix));
    }
    std::filesystem::path temporary = target;
    temporary += std::string(tempSuffix);
    try {
        write(temporary, bytes, WriteSync::FSYNC);
        atomicMove(temporary, target);
    } catch (const std::exception&) {
        try {
            remove(temporary);
        } catch (const IoError&) {
            // The first failure is the one to report; a temporary file that cannot go either is left.
        }
        throw;
    }
}

void FileSystem::removeLeftovers(const std::filesystem::path& folder, std::string_view tempSuffix) {
    if (tempSuffix.empty()) {
        return;
    }
    try {
        for (const std::filesystem::path& entry : list(folder).value_or(std::vector<std::filesystem::path>{})) {
            const std::string name = entry.filename().string();
            if (name.size() <= tempSuffix.size() || !name.ends_with(tempSuffix)) {
                continue;
            }
            try {
                const std::optional<FileMetadata> about = metadata(entry);
                if (about && about->isRegularFile) {
                    remove(entry);
                }
            } catch (const IoError&) {
                // Left for the next open.
            }
        }
    } catch (const IoError&) {
        // A folder that cannot be listed keeps what it holds.
    }
}

}  // namespace orv::platform::files
