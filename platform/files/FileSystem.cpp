#include "platform/files/FileSystem.hpp"

#include "platform/files/IoError.hpp"

#include <array>
#include <cstdio>
#include <exception>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv::platform::files {

namespace {

// The longest file name most Linux file systems take, in bytes.
constexpr std::size_t NAME_LIMIT = 255;
constexpr std::size_t TOKEN_DIGITS = 16;
constexpr std::size_t MAX_SUFFIX_BYTES = 32;

// 64 bits from the system's random source, as 16 lowercase hexadecimal digits: no one else can guess the
// temporary's name ahead, and two writers of the same target never meet. The source is opened once per thread:
// opening it costs more than writing a small file.
std::string randomToken() {
    thread_local std::random_device device;
    const std::uint64_t value = (std::uint64_t{device()} << 32) | std::uint64_t{device()};
    std::array<char, TOKEN_DIGITS + 1> digits{};
    std::snprintf(digits.data(), digits.size(), "%016llx", static_cast<unsigned long long>(value));
    return std::string(digits.data(), TOKEN_DIGITS);
}

// The target's name as its temporaries begin with it: cut, at the start of a UTF-8 character, so that
// "." + token + suffix still fit the name limit.
std::string stemOf(const std::string& targetName, std::string_view tempSuffix) {
    const std::size_t room = NAME_LIMIT - 1 - TOKEN_DIGITS - tempSuffix.size();
    if (targetName.size() <= room) {
        return targetName;
    }
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(targetName[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return targetName.substr(0, cut);
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// The stem of a temporary file's name as writeAtomically makes it with `tempSuffix`; none for other names.
std::optional<std::string_view> temporaryStem(std::string_view name, std::string_view tempSuffix) {
    const std::size_t tail = 1 + TOKEN_DIGITS + tempSuffix.size();
    if (name.size() <= tail || !name.ends_with(tempSuffix)) {
        return std::nullopt;
    }
    const std::string_view token = name.substr(name.size() - tempSuffix.size() - TOKEN_DIGITS, TOKEN_DIGITS);
    if (name[name.size() - tail] != '.') {
        return std::nullopt;
    }
    for (const char c : token) {
        if (!isHexDigit(c)) {
            return std::nullopt;
        }
    }
    return name.substr(0, name.size() - tail);
}

void checkSuffix(std::string_view tempSuffix) {
    if (tempSuffix.empty() || tempSuffix.size() > MAX_SUFFIX_BYTES || tempSuffix.find('/') != std::string_view::npos) {
        throw std::invalid_argument("A temporary suffix must be a short non-empty name part: " +
                                    std::string(tempSuffix));
    }
}

}  // namespace

std::optional<std::vector<ListedEntry>> FileSystem::listWithMetadata(const std::filesystem::path& folder) {
    auto paths = list(folder);
    if (!paths)
        return std::nullopt;
    std::vector<ListedEntry> entries;
    entries.reserve(paths->size());
    for (const auto& path : *paths) {
        if (auto found = metadata(path))
            entries.push_back({path.filename().string(), *found});
    }
    return entries;
}

std::filesystem::path FileSystem::temporaryFor(const std::filesystem::path& target, std::string_view tempSuffix) {
    checkSuffix(tempSuffix);
    return target.parent_path() /
           (stemOf(target.filename().string(), tempSuffix) + "." + randomToken() + std::string(tempSuffix));
}

FileSystem::StagedFile FileSystem::stageReplacement(const std::filesystem::path& target,
                                                    std::span<const std::uint8_t> bytes, std::string_view tempSuffix) {
    StagedFile staged{temporaryFor(target, tempSuffix).native(), target.native()};
    // writeNew removes what it made when it fails, and never touches what was there before.
    writeNew(staged.temporary, bytes, WriteSync::NONE);
    return staged;
}

void FileSystem::replaceStaged(std::span<const StagedFile> staged) {
    if (staged.empty())
        return;
    std::size_t moved = 0;
    try {
        // The bytes are on the disk before any name points at them, so a crash never leaves a cut file in place.
        syncVolume(std::filesystem::path(staged.front().temporary).parent_path());
        for (; moved < staged.size(); ++moved)
            moveUnsynced(staged[moved].temporary, staged[moved].target);
        syncVolume(std::filesystem::path(staged.front().target).parent_path());
    } catch (const std::exception&) {
        for (std::size_t left = moved; left < staged.size(); ++left)
            removeQuietly(staged[left].temporary);
        throw;
    }
}

void FileSystem::writeAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                                 std::string_view tempSuffix) {
    const std::filesystem::path temporary = temporaryFor(target, tempSuffix);
    // writeNew removes what it made when it fails, and never touches what was there before.
    writeNew(temporary, bytes, WriteSync::FSYNC);
    try {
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
    removeTemporaries(folder, tempSuffix, std::nullopt);
}

void FileSystem::removeLeftoversOf(const std::filesystem::path& target, std::string_view tempSuffix) {
    removeTemporaries(target.parent_path(), tempSuffix, stemOf(target.filename().string(), tempSuffix));
}

std::vector<ListedEntry> FileSystem::removeLeftoversAmong(const std::filesystem::path& folder,
                                                          std::vector<ListedEntry> listed,
                                                          std::string_view tempSuffix) {
    if (tempSuffix.empty()) {
        return listed;
    }
    std::erase_if(listed, [&](const ListedEntry& entry) {
        if (!temporaryStem(entry.name, tempSuffix) || !entry.metadata.isRegularFile) {
            return false;
        }
        removeQuietly(folder / entry.name);
        return true;
    });
    return listed;
}

void FileSystem::removeTemporaries(const std::filesystem::path& folder, std::string_view tempSuffix,
                                   const std::optional<std::string>& stem) {
    if (tempSuffix.empty()) {
        return;
    }
    try {
        // The names first: a folder of thousands of files holds a temporary or two, and only those are looked at.
        for (const std::filesystem::path& path : list(folder).value_or(std::vector<std::filesystem::path>{})) {
            const std::string name = path.filename().string();
            const std::optional<std::string_view> itsStem = temporaryStem(name, tempSuffix);
            if (!itsStem || (stem && *itsStem != *stem)) {
                continue;
            }
            const std::optional<FileMetadata> found = metadata(path);
            if (found && found->isRegularFile) {
                removeQuietly(path);
            }
        }
    } catch (const IoError&) {
        // A folder that cannot be listed keeps what it holds.
    }
}

void FileSystem::removeQuietly(const std::filesystem::path& path) {
    try {
        remove(path);
    } catch (const IoError&) {
        // Left for the next open.
    }
}

}  // namespace orv::platform::files
