#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/userdata/Favorites.hpp"

namespace orv::core::userdata {

// The favorites backup file: a small XML document with one element per favorite game or track, carrying its id,
// when it was added and, for a human reader, its title.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <!-- Orveltide favorites. Restore them in Orveltide: Settings, Favorites backup, Restore. -->
//   <favorites app="Orveltide" version="1" saved="<ms>">
//     <game id="..." added="<ms>" title="..."/>
//     <track id="..." added="<ms>" title="..." game="..."/>
//   </favorites>
//
// The reader takes what the writer makes and what other XML tools make of it (either quotes, attributes in any
// order, comments, processing instructions, CDATA, character references, elements of other names). Reading is
// expat's, configured for outside files: no document type is accepted (so no entity is declared or loaded and
// nothing is fetched), only the five predefined entities and character references expand, and the size, depth
// and element count are bounded. Stateless and pure; any thread.
struct FavoritesBackupFile {
    static constexpr std::int32_t VERSION = 1;
    // The largest file read; a file of exactly this size is read.
    static constexpr std::size_t MAX_BYTES = 8'388'608;
    // The root is at depth 0, so 17 levels in all.
    static constexpr std::size_t MAX_DEPTH = 16;
    // Elements in one document, the root included.
    static constexpr std::size_t MAX_ELEMENTS = 200'000;
    // UTF-16 units of a favorite's id after trimming.
    static constexpr std::size_t MAX_ID_UNITS = 256;

    // One favorite to write. `title` is absent when the catalog does not know the id; `game` is the title of a
    // track's game, always absent for a game.
    struct Entry {
        Favorite favorite;
        std::optional<std::string> title;
        std::optional<std::string> game;
        bool operator==(const Entry&) const = default;
    };

    // One parsed element: its name, its attributes with their values unescaped, its child elements in document
    // order. Text, CDATA, comments and instructions are checked and dropped.
    struct Element {
        std::string name;
        std::map<std::string, std::string> attributes;
        std::vector<Element> children;
        bool operator==(const Element&) const = default;
    };

    // The whole document, LF line ends, the last line too. Writing cannot fail.
    static std::string write(std::int64_t savedAtMs, const std::vector<Entry>& games, const std::vector<Entry>& tracks);

    // Appends ` name="value"` with the value escaped: tab, LF and CR as numeric references, the quote, "&", "<"
    // and ">" as named ones; other control characters and ill-formed UTF-8 (a lone surrogate) are dropped.
    static void attribute(std::string& builder, std::string_view name, std::string_view value);

    // All favorites of a backup, each list in file order without repeated ids; or FavoritesBackupException with
    // NOT_A_BACKUP ("Not a favorites backup: <reason>") or NEWER_VERSION ("Version <n>"). Nothing in between.
    static Favorites read(std::span<const std::uint8_t> bytes);

    // The root element of a document given as well-formed UTF-8. A refusal is NOT_A_BACKUP with a reason that
    // ends in " at character <n>", n counting UTF-16 units of the text from 0 (a byte-order mark counts).
    static Element parse(std::string_view text);

    // The favorites that the root's direct children named `name` list, in order: an element without a usable id
    // (missing, blank, longer than MAX_ID_UNITS) is skipped, a missing or unreadable "added" is 0, and of one id
    // the first element stays.
    static std::vector<Favorite> entries(const Element& root, std::string_view name);

    // Throws NOT_A_BACKUP with "Not a favorites backup: <reason>".
    [[noreturn]] static void notABackup(const std::string& reason, std::exception_ptr cause = nullptr);
};

inline std::ostream& operator<<(std::ostream& out, const FavoritesBackupFile::Entry& e) {
    core::model::RecordText(out, "Entry").field("favorite", e.favorite).field("title", e.title).field("game", e.game);
    return out;
}

}  // namespace orv::core::userdata
