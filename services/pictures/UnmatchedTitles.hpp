#pragma once

#include "core/model/GameSystem.hpp"
#include "platform/files/FileSystem.hpp"
#include "platform/hash/Sha256.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

namespace orv::services::pictures {

// The imported games whose titles no name list of their system names, kept between launches so that an unchanged
// library is not matched again. One line a game, the SHA-256 of what its match depended on: the game's id, title and
// system, and the fingerprint of its system's name lists (TitleScreenFinder::fingerprint). A game whose title or
// system changed, or whose system's lists changed, has another line and is matched again; the lines of games that
// left go at the next save. The file, "Orveltide unmatched titles 1" and then one line each, every line ended by
// "\n", is written whole through "<file>.<random>.new" and a rename. It is a cache: a missing, damaged or unreadable
// one means every game is matched again, and a failed write is swallowed. In memory a line is its digest's 32 bytes.
// Thread affinity: any thread, one call at a time; blocking file work.
class UnmatchedTitles {
  public:
    static constexpr std::string_view HEADER = "Orveltide unmatched titles 1";
    // Largest file read, in bytes.
    static constexpr std::uint64_t MAX_BYTES = 16 * 1024 * 1024;

    // A line: the digest its 64 hex digits write.
    using Line = platform::hash::Sha256::Digest;
    // A digest's bytes are spread already: its first ones make the hash.
    struct LineHash {
        std::size_t operator()(const Line& line) const noexcept;
    };
    using Lines = std::unordered_set<Line, LineHash>;

    // `file` gives the file's path (asked at each load and save; what it throws counts as a failure of the file).
    UnmatchedTitles(std::shared_ptr<platform::files::FileSystem> files, std::function<std::filesystem::path()> file);

    // The lines kept; none for a missing, unreadable or ill-formed file.
    Lines load() const;
    // Keeps exactly `lines` (each one a lineOf), in the order of their hex digits.
    void save(const Lines& lines) const;

    // The line of a game (its id, title and system) whose title the lists of `listsFingerprint` do not name.
    static Line lineOf(std::string_view gameId, std::string_view title, core::model::GameSystem system,
                       std::string_view listsFingerprint);

  private:
    const std::shared_ptr<platform::files::FileSystem> files_;
    const std::function<std::filesystem::path()> file_;
};

}  // namespace orv::services::pictures
