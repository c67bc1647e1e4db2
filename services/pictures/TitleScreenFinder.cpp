// The finder's state is its cache of lists and of their texts' digests: a folder is either not yet asked for, or holds
// its list or none (and its digest) for good.
#include "services/pictures/TitleScreenFinder.hpp"

#include "platform/concurrent/CancelledError.hpp"
#include "platform/files/PlainFileName.hpp"
#include "platform/hash/Sha256.hpp"
#include "platform/text/Utf16.hpp"
#include "platform/text/Utf8.hpp"

#include <unicode/uchar.h>

#include <exception>
#include <utility>

#ifndef ORVELTIDE_PICTURE_BASE_URL
#define ORVELTIDE_PICTURE_BASE_URL ""
#endif

namespace orv::services::pictures {

namespace {

namespace Names = TitleScreenNames;

constexpr std::string_view HEX_DIGITS = "0123456789ABCDEF";

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// The decimal digits of a key, in order.
std::string digitsOf(std::string_view key) {
    std::string digits;
    std::size_t at = 0;
    while (at < key.size()) {
        const auto decoded = platform::text::decodeCodePoint(key, at);
        if (u_isdigit(static_cast<UChar32>(decoded.codePoint)))
            digits.append(key.substr(at, decoded.length));
        at += decoded.length;
    }
    return digits;
}

// Keys are valid UTF-8, where a byte prefix is a prefix of characters too.
bool eitherBeginsWithOther(std::string_view a, std::string_view b) {
    return a.starts_with(b) || b.starts_with(a);
}

// The releases near a key of SHORTEST_KEY characters or more: one key begins with the other and both hold the
// same digits. None when they carry more than one key.
std::vector<Names::Release> nearReleases(const Names::NameList& list, const std::string& key) {
    const std::string digits = digitsOf(key);
    std::vector<Names::Release> near;
    for (const auto& release : list.releases) {
        if (!eitherBeginsWithOther(release.key, key) ||
            platform::text::utf16Length(release.key) < Names::SHORTEST_KEY || digitsOf(release.key) != digits)
            continue;
        if (!near.empty() && near.front().key != release.key)
            return {};
        near.push_back(release);
    }
    return near;
}

}  // namespace

TitleScreenFinder::TitleScreenFinder(ListSource source, std::string baseUrl)
    : source_(std::move(source)), baseUrl_(std::move(baseUrl)) {
    cache_.reserve(8);
}

TitleScreenFinder::ListSource TitleScreenFinder::bundledList(std::shared_ptr<platform::files::FileSystem> files,
                                                             std::filesystem::path bundle) {
    return [files = std::move(files), bundle = std::move(bundle)](const std::string& folder,
                                                                  std::stop_token stop) -> std::optional<std::string> {
        platform::concurrent::throwIfStopped(stop);
        if (!platform::files::isPlainFileName(folder))
            return std::nullopt;
        try {
            const auto bytes = files->read(bundle / "files" / "libretro" / (folder + ".txt"), MAX_LIST_BYTES);
            platform::concurrent::throwIfStopped(stop);
            return platform::text::toValidUtf8(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        } catch (const std::exception&) {
            // A missing or damaged list is no list; a cancellation is no std::exception and passes on.
            return std::nullopt;
        }
    };
}

std::string TitleScreenFinder::configuredBaseUrl() {
    return ORVELTIDE_PICTURE_BASE_URL;
}

std::shared_ptr<const Names::NameList> TitleScreenFinder::list(const std::string& folder, std::stop_token stop) {
    const std::lock_guard lock(mutex_);
    if (const auto cached = cache_.find(folder); cached != cache_.end())
        return cached->second;
    std::shared_ptr<const Names::NameList> parsed;
    if (const auto text = source_(folder, stop)) {
        if (auto list = Names::NameList::parse(*text))
            parsed = std::make_shared<const Names::NameList>(std::move(*list));
    }
    cache_.emplace(folder, parsed);
    return parsed;
}

std::string TitleScreenFinder::fingerprint(core::model::GameSystem system, std::stop_token stop) {
    std::string parts = std::to_string(baseUrl_.size()) + ':' + baseUrl_;
    const std::lock_guard lock(mutex_);
    for (const std::string_view folder : Names::foldersOf(system)) {
        auto known = texts_.find(std::string(folder));
        if (known == texts_.end()) {
            const auto text = source_(std::string(folder), stop);
            known = texts_.emplace(std::string(folder), text ? platform::hash::Sha256::hex(*text) : "-").first;
        }
        parts += std::to_string(folder.size()) + ':';
        parts += folder;
        parts += known->second;
    }
    return platform::hash::Sha256::hex(parts);
}

std::optional<std::string> TitleScreenFinder::find(std::string_view title, core::model::GameSystem system,
                                                   std::string_view language, std::stop_token stop) {
    const std::string key = Names::key(title);
    // A build without a picture host names no pictures.
    if (key.empty() || baseUrl_.empty())
        return std::nullopt;
    const bool longEnough = platform::text::utf16Length(key) >= Names::SHORTEST_KEY;
    for (const std::string_view folder : Names::foldersOf(system)) {
        const auto names = list(std::string(folder), stop);
        if (!names)
            continue;
        std::vector<Names::Release> candidates;
        if (const auto exact = names->byKey.find(key); exact != names->byKey.end())
            candidates = exact->second;
        else if (longEnough)
            candidates = nearReleases(*names, key);
        if (candidates.empty())
            continue;
        return addressOf(folder, names->revision, Names::best(candidates, language).name);
    }
    return std::nullopt;
}

std::string TitleScreenFinder::addressOf(std::string_view folder, std::string_view revision,
                                         std::string_view name) const {
    std::string address = baseUrl_;
    address += Names::REPOSITORY;
    address += '/';
    address += folder;
    address += '/';
    address += revision;
    address += "/Named_Titles/";
    for (const char byte : name) {
        const auto c = static_cast<unsigned char>(byte);
        if (isUnreserved(c)) {
            address += byte;
        } else {
            address += '%';
            address += HEX_DIGITS[c >> 4];
            address += HEX_DIGITS[c & 0xF];
        }
    }
    address += ".png";
    return address;
}

}  // namespace orv::services::pictures
