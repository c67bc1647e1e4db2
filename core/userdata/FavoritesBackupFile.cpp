#include "core/userdata/FavoritesBackupFile.hpp"

#include <set>
#include <stdexcept>

#include "core/userdata/FavoritesBackupException.hpp"
#include "platform/text/Numbers.hpp"
#include "platform/text/Trim.hpp"
#include "platform/text/Utf16.hpp"
#include "platform/text/Utf8.hpp"

namespace orv::core::userdata {
namespace {

namespace text = platform::text;

void entryLine(std::string& out, std::string_view element, const FavoritesBackupFile::Entry& entry) {
    out += "  <";
    out += element;
    FavoritesBackupFile::attribute(out, "id", entry.favorite.id);
    FavoritesBackupFile::attribute(out, "added", std::to_string(entry.favorite.addedAtMs));
    if (entry.title)
        FavoritesBackupFile::attribute(out, "title", *entry.title);
    if (entry.game)
        FavoritesBackupFile::attribute(out, "game", *entry.game);
    out += "/>\n";
}

const std::string* attributeOf(const FavoritesBackupFile::Element& element, const std::string& name) {
    const auto it = element.attributes.find(name);
    return it == element.attributes.end() ? nullptr : &it->second;
}

}  // namespace

std::string FavoritesBackupFile::write(std::int64_t savedAtMs, const std::vector<Entry>& games,
                                       const std::vector<Entry>& tracks) {
    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<!-- Orveltide favorites. Restore them in Orveltide: Settings, Favorites backup, Restore. -->\n";
    out += "<favorites app=\"Orveltide\" version=\"" + std::to_string(VERSION) + "\" saved=\"" +
           std::to_string(savedAtMs) + "\">\n";
    for (const Entry& game : games)
        entryLine(out, "game", game);
    for (const Entry& track : tracks)
        entryLine(out, "track", track);
    out += "</favorites>\n";
    return out;
}

void FavoritesBackupFile::attribute(std::string& builder, std::string_view name, std::string_view value) {
    builder += ' ';
    builder += name;
    builder += "=\"";
    for (std::size_t offset = 0; offset < value.size();) {
        const text::DecodedCodePoint decoded = text::decodeCodePoint(value, offset);
        const std::string_view bytes = value.substr(offset, decoded.length);
        offset += decoded.length;
        const char32_t c = decoded.codePoint;
        if (c == U'\t' || c == U'\n' || c == U'\r') {
            builder += "&#" + std::to_string(static_cast<int>(c)) + ";";
        } else if (c == U'"') {
            builder += "&quot;";
        } else if (c == U'&') {
            builder += "&amp;";
        } else if (c == U'<') {
            builder += "&lt;";
        } else if (c == U'>') {
            builder += "&gt;";
        } else if (c < 0x20) {
            // Other control characters have no place in XML 1.0, not even as references.
        } else if (c == text::REPLACEMENT_CHARACTER && bytes != "\xEF\xBF\xBD") {
            // Ill-formed UTF-8, such as an encoded lone surrogate, is dropped; a real U+FFFD stays.
        } else {
            builder += bytes;
        }
    }
    builder += '"';
}

Favorites FavoritesBackupFile::read(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > MAX_BYTES)
        notABackup(std::to_string(bytes.size()) + " bytes");
    const std::string_view document(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!text::isValidUtf8(document))
        notABackup("not UTF-8", std::make_exception_ptr(std::invalid_argument("Malformed UTF-8 input")));
    const Element root = parse(document);
    if (root.name != "favorites")
        notABackup("the root is <" + root.name + ">");
    const std::string* versionText = attributeOf(root, "version");
    const std::optional<std::int32_t> version =
        versionText ? text::toIntOrNull(text::trim(*versionText)) : std::nullopt;
    if (!version)
        notABackup("no version");
    if (*version > VERSION)
        throw FavoritesBackupException(BackupProblem::NEWER_VERSION, "Version " + std::to_string(*version));
    if (*version != VERSION)
        notABackup("version " + std::to_string(*version));
    return Favorites{entries(root, "game"), entries(root, "track")};
}

std::vector<Favorite> FavoritesBackupFile::entries(const Element& root, std::string_view name) {
    std::vector<Favorite> favorites;
    std::set<std::string_view> seen;
    for (const Element& child : root.children) {
        if (child.name != name)
            continue;
        const std::string* idText = attributeOf(child, "id");
        if (!idText)
            continue;
        const std::string_view id = text::trim(*idText);
        if (id.empty() || text::utf16Length(id) > MAX_ID_UNITS || !seen.insert(id).second)
            continue;
        const std::string* addedText = attributeOf(child, "added");
        const std::optional<std::int64_t> added = addedText ? text::toLongOrNull(text::trim(*addedText)) : std::nullopt;
        favorites.push_back(Favorite{std::string(id), added.value_or(0)});
    }
    return favorites;
}

void FavoritesBackupFile::notABackup(const std::string& reason, std::exception_ptr cause) {
    throw FavoritesBackupException(BackupProblem::NOT_A_BACKUP, "Not a favorites backup: " + reason, std::move(cause));
}

}  // namespace orv::core::userdata
