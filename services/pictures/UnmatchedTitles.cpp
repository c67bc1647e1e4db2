#include "services/pictures/UnmatchedTitles.hpp"

#include "core/model/GameSystem.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace orv::services::pictures {

UnmatchedTitles::UnmatchedTitles(std::shared_ptr<platform::files::FileSystem> files,
                                 std::function<std::filesystem::path()> file)
    : files_(std::move(files)), file_(std::move(file)) {}

std::size_t UnmatchedTitles::LineHash::operator()(const Line& line) const noexcept {
    std::size_t hash = 0;
    std::memcpy(&hash, line.data(), sizeof hash);
    return hash;
}

UnmatchedTitles::Lines UnmatchedTitles::load() const {
    std::vector<std::uint8_t> bytes;
    try {
        const auto file = file_();
        // A temporary left by a process killed mid-save holds nothing the file lacks.
        files_->removeLeftoversOf(file, ".new");
        const auto metadata = files_->metadata(file);
        if (!metadata || !metadata->isRegularFile)
            return {};
        bytes = files_->read(file, MAX_BYTES);
    } catch (const std::exception&) {
        return {};
    }
    std::string_view rest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const auto headerEnd = rest.find('\n');
    if (headerEnd == std::string_view::npos || rest.substr(0, headerEnd) != HEADER)
        return {};
    rest.remove_prefix(headerEnd + 1);
    Lines lines;
    lines.reserve(rest.size() / (platform::hash::Sha256::HEX_LENGTH + 1));
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        // A line cut short by a full disk or anything but a digest: the file is not one this program wrote.
        const auto line = end == platform::hash::Sha256::HEX_LENGTH
                              ? platform::hash::Sha256::digestOfHex(rest.substr(0, end))
                              : std::nullopt;
        if (!line)
            return {};
        lines.insert(*line);
        rest.remove_prefix(end + 1);
    }
    return lines;
}

void UnmatchedTitles::save(const Lines& lines) const {
    // Bytes in order are their hex digits in order.
    std::vector<Line> sorted(lines.begin(), lines.end());
    std::sort(sorted.begin(), sorted.end());
    std::string text(HEADER);
    text += '\n';
    text.reserve(text.size() + sorted.size() * (platform::hash::Sha256::HEX_LENGTH + 1));
    for (const Line& line : sorted) {
        text += platform::hash::Sha256::hexOf(line);
        text += '\n';
    }
    try {
        files_->writeAtomically(file_(), platform::files::asBytes(text), ".new");
    } catch (const std::exception&) {
        // The next launch matches the games again.
    }
}

UnmatchedTitles::Line UnmatchedTitles::lineOf(std::string_view gameId, std::string_view title,
                                              core::model::GameSystem system, std::string_view listsFingerprint) {
    // Each part is preceded by its length, so that no two sets of parts give the same bytes.
    const std::string_view each[] = {gameId, title, core::model::nameOf(system), listsFingerprint};
    // Room for the parts and, for each, the digits of a length and the colon.
    std::size_t size = 0;
    for (const std::string_view part : each)
        size += part.size() + std::numeric_limits<std::size_t>::digits10 + 2;
    std::string parts;
    parts.reserve(size);
    for (const std::string_view part : each) {
        char digits[std::numeric_limits<std::size_t>::digits10 + 1];
        parts.append(digits, std::to_chars(std::begin(digits), std::end(digits), part.size()).ptr);
        parts += ':';
        parts += part;
    }
    return platform::hash::Sha256::digest(parts);
}

}  // namespace orv::services::pictures
