#pragma once

#include "core/addons/AddOnIndex.hpp"
#include "core/addons/DownloadTarget.hpp"
#include "platform/concurrent/Clock.hpp"
#include "platform/http/HttpClient.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string_view>

namespace orv::core::addons {

// The slowest a download may go: from its request on, every stretch of `windowMs` (by `clock`, the machine's steady
// clock when none) must bring `minBytesPerSecond` bytes a second on average. The client's own timeout ends a transfer
// that brings nothing at all.
struct DownloadRateFloor {
    std::int64_t minBytesPerSecond = 1024;
    std::int64_t windowMs = 30'000;
    std::shared_ptr<const platform::concurrent::Clock> clock{};
};

// The one component that fetches packs and their index from the maker's server. Every failure is an
// AddOnException with its problem and an English sentence for the log (the failure behind it as cause), except a
// stop, which ends an operation with platform::concurrent::CancelledError.
// Blocking: call it on the IO pool. Keeps no state but its client, so any number of calls may run at once.
class AddOnDownloader {
  public:
    // Called with the bytes the target holds: once before any request, with 0 when the server restarts a partial
    // download from its start, and after every append.
    using OnProgress = std::function<void(std::int64_t)>;

    // The most bytes one read step of a download takes.
    static constexpr std::size_t bufferSize = 65'536;
    // The largest index read; a larger one is "Not an add-on index".
    static constexpr std::uint64_t maxIndexBytes = 4 * 1024 * 1024;

    // True when `text` is 64 hexadecimal digits, either letter case, and nothing else.
    static bool matchesSha256Pattern(std::string_view text);

    explicit AddOnDownloader(std::shared_ptr<platform::http::HttpClient> client, DownloadRateFloor floor = {});

    const std::shared_ptr<platform::http::HttpClient>& client() const { return client_; }

    // Fetches and reads the index at `address`. Its entries are not checked here.
    //   blank address              UNAVAILABLE   "No address for add-ons in this build" (nothing is sent)
    //   status outside 200 to 299  UNAVAILABLE   "The add-on index answered <code>"
    //   no index, or over 4 MiB    UNAVAILABLE   "Not an add-on index"
    //   format 2 or more           NEEDS_UPDATE  "Index format <format>"
    //   any other failure          CONNECTION    "No answer for the add-on index"
    AddOnIndex index(std::string_view address, std::stop_token stop) const;

    // The first entry of the index with exactly this id, checked, with its url made absolute and its sha256 in
    // lower case. Beside the failures of index():
    //   no such entry                     UNAVAILABLE   "The index has no add-on <id>"
    //   format above maxFormat            NEEDS_UPDATE  "<id> is in pack format <format>"
    //   blank url, bytes 0 or less, or a sha256 that does not match the pattern
    //                                     UNAVAILABLE   "The index's entry for <id> is incomplete"
    AddOnIndexEntry find(std::string_view address, std::string_view id, std::int32_t maxFormat,
                         std::stop_token stop) const;

    // Brings the target to exactly entry.bytes bytes of the pack, asking the server to carry on from what the
    // target holds. What was appended stays in the target when it fails (except where it is cleared below).
    //   status not 200, 206 or 416        UNAVAILABLE   "The add-on answered <code>"
    //   416, or a 206 that does not carry on at the byte asked for (the target is cleared)
    //                                     INTERRUPTED   "The server would not carry on from byte <n>"
    //   a body longer than entry.bytes    DAMAGED       "Longer than the <bytes> bytes promised"
    //   a body that ends short            INTERRUPTED   "Stopped after <n> of <bytes> bytes"
    //   slower than the rate floor        TOO_SLOW      "The connection is too slow: <n> bytes in <s> s"
    //   any other failure                 INTERRUPTED once the server answered, else CONNECTION,
    //                                                   "Download of <id> failed after <n> bytes"
    // An AddOnException from the target passes unchanged.
    void download(const AddOnIndexEntry& entry, DownloadTarget& target, const OnProgress& onProgress,
                  std::stop_token stop) const;

  private:
    std::shared_ptr<platform::http::HttpClient> client_;
    DownloadRateFloor floor_;
};

}  // namespace orv::core::addons
