#pragma once

#include "core/model/GameSystem.hpp"
#include "platform/files/FileSystem.hpp"
#include "services/pictures/TitleScreenNames.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orv::services::pictures {

// Where a game's title-screen picture lies in the public thumbnails repository, found by the game's title in the
// name lists the bundle carries (one per repository folder, pinned to a revision); nothing goes over the network.
// Each folder's list is read and parsed at most once per process, a missing or damaged one included (and read once
// more for its fingerprint).
// Thread affinity: any thread; blocking (the first use of a list reads it).
class TitleScreenFinder {
  public:
    // The text of a folder's name list, or none. Blocking; a stop passes as CancelledError.
    using ListSource = std::function<std::optional<std::string>(const std::string& folder, std::stop_token stop)>;

    // Largest name list read from the bundle, in bytes.
    static constexpr std::uint64_t MAX_LIST_BYTES = 1024 * 1024;

    // `baseUrl` is the raw-file address of the repository host, ending in "/" (the build setting
    // ORVELTIDE_PICTURE_BASE_URL in the app).
    TitleScreenFinder(ListSource source, std::string baseUrl);

    // The lists of the bundle: "files/libretro/<folder>.txt" under `bundle`, at most MAX_LIST_BYTES, ill-formed
    // UTF-8 read as U+FFFD; none for a missing or unreadable file.
    static ListSource bundledList(std::shared_ptr<platform::files::FileSystem> files, std::filesystem::path bundle);

    // The build's picture base address (ORVELTIDE_PICTURE_BASE_URL).
    static std::string configuredBaseUrl();

    // The picture address of the title's best release for the language, or none when no folder of the system
    // names the title (always none for an empty base address). Never fails but for a stop (CancelledError).
    std::optional<std::string> find(std::string_view title, core::model::GameSystem system, std::string_view language,
                                    std::stop_token stop = {});

    // What a find for the system depends on besides the title and language, as 64 hexadecimal digits: the base
    // address and the text of each of the system's folders' lists (or that there is none). Read once per folder and
    // process, without parsing. Never fails but for a stop (CancelledError).
    std::string fingerprint(core::model::GameSystem system, std::stop_token stop = {});

    // The folder's parsed list, or nullptr when it is missing or not a list.
    std::shared_ptr<const TitleScreenNames::NameList> list(const std::string& folder, std::stop_token stop = {});

    // The address of a picture name in a folder at a revision: the name's UTF-8 bytes escaped but for the
    // unreserved characters A-Z a-z 0-9 - . _ ~.
    std::string addressOf(std::string_view folder, std::string_view revision, std::string_view name) const;

  private:
    const ListSource source_;
    const std::string baseUrl_;
    std::mutex mutex_;  // guards cache_ and texts_, held while a list loads
    std::unordered_map<std::string, std::shared_ptr<const TitleScreenNames::NameList>> cache_;
    // Per folder: the SHA-256 of its list's text, or "-" when there is none.
    std::unordered_map<std::string, std::string> texts_;
};

}  // namespace orv::services::pictures
