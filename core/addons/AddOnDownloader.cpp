/*
 * Reads the add-on index, picks and checks one entry, and streams that pack into a target that may
 * already hold its beginning. find() builds on index() and returns an entry in the form download()
 * needs, with a full address. download() works through two callbacks that share one byte count:
 * the head decides whether the held bytes may stay, then the body pieces are appended. It holds a
 * pack to its promised length and computes no digest.
 */
#include "core/addons/AddOnDownloader.hpp"

#include "core/addons/AddOnException.hpp"
#include "platform/http/HttpError.hpp"
#include "platform/http/HttpText.hpp"
#include "platform/text/Numbers.hpp"
#include "platform/text/Trim.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

namespace orv::core::addons {

namespace http = platform::http;
using platform::text::isBlank;

// download() passes each body piece on to the target whole, so the client's piece limit is what
// keeps the step size the header promises.
static_assert(http::HttpClient::MAX_PIECE_BYTES <= AddOnDownloader::bufferSize,
              "a body piece of the client is one read step");

namespace {

constexpr std::string_view SCHEME_SEPARATOR = "://";

// The address of `url` as the index at `indexAddress` names it: absolute as it stands, "/..." on the index's
// origin, anything else beside the index. Nothing else is normalised.
std::string resolve(std::string_view indexAddress, std::string_view url) {
    if (url.find(SCHEME_SEPARATOR) != std::string_view::npos)
        return std::string(url);
    // For an index at /a/index.json on some host, "/p" becomes /p on that host, while "p" becomes
    // /a/p through the last lines of this function.
    if (url.starts_with('/')) {
        const auto separator = indexAddress.find(SCHEME_SEPARATOR);
        const std::string_view scheme =
            separator == std::string_view::npos ? indexAddress : indexAddress.substr(0, separator);
        const std::string_view rest = separator == std::string_view::npos
                                          ? indexAddress
                                          : indexAddress.substr(separator + SCHEME_SEPARATOR.size());
        const std::string_view authority = rest.substr(0, rest.find('/'));
        return std::string(scheme) + std::string(SCHEME_SEPARATOR) + std::string(authority) + std::string(url);
    }
    const auto lastSlash = indexAddress.rfind('/');
    const std::string_view folder =
        lastSlash == std::string_view::npos ? indexAddress : indexAddress.substr(0, lastSlash);
    return std::string(folder) + "/" + std::string(url);
}

// Changes A to Z alone and ignores the locale, which is enough for hexadecimal digits.
std::string asciiLowercase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

// True when a Content-Range value ("bytes 1000-4999/5000") starts at `offset`.
bool startsAt(const std::optional<std::string>& contentRange, std::int64_t offset) {
    if (!contentRange)
        return false;
    std::string_view value = platform::text::trim(*contentRange);
    if (value.starts_with("bytes"))
        value.remove_prefix(5);
    value = platform::text::trim(value);
    // "bytes 1000-4999/5000" has become "1000-4999/5000" here, and the part before the dash is
    // compared as a number. Text that is no number equals no offset, so the answer is then false.
    return platform::text::toLongOrNull(value.substr(0, value.find('-'))) == offset;
}

}  // namespace

bool AddOnDownloader::matchesSha256Pattern(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

AddOnDownloader::AddOnDownloader(std::shared_ptr<http::HttpClient> client, DownloadRateFloor floor)
    : client_(std::move(client)), floor_(std::move(floor)) {
    // checkRate() and download() use the clock without testing it, so it has to be set from here
    // on.
    if (!floor_.clock)
        floor_.clock = std::make_shared<platform::concurrent::SystemClock>();
}

AddOnIndex AddOnDownloader::index(std::string_view address, std::stop_token stop) const {
    if (isBlank(address))
        throw AddOnException(AddOnProblem::UNAVAILABLE, "No address for add-ons in this build");
    try {
        http::HttpResponse response;
        // An oversized body means that something answered which is not an index, so it gets its
        // own problem. The client's other errors go on to the outer handler and become CONNECTION.
        try {
            response = client_->get({.url = std::string(address), .maxBodyBytes = maxIndexBytes}, std::move(stop));
        } catch (const http::HttpError& error) {
            if (error.kind() == http::HttpErrorKind::TOO_LARGE)
                throw AddOnException(AddOnProblem::UNAVAILABLE, "Not an add-on index", std::current_exception());
            throw;
        }
        if (response.head.status < 200 || response.head.status > 299) {
            throw AddOnException(AddOnProblem::UNAVAILABLE,
                                 "The add-on index answered " + std::to_string(response.head.status));
        }
        AddOnIndex index;
        try {
            index = AddOnIndex::decode(http::bodyText(response));
        } catch (const std::invalid_argument&) {
            // Malformed JSON, a missing key, a wrong type, a charset nobody knows.
            throw AddOnException(AddOnProblem::UNAVAILABLE, "Not an add-on index", std::current_exception());
        }
        if (index.format > AddOnIndex::supportedFormat)
            throw AddOnException(AddOnProblem::NEEDS_UPDATE, "Index format " + std::to_string(index.format));
        return index;
    } catch (const AddOnException&) {
        // Keeps the problem chosen above from being turned into CONNECTION below. For a stop to
        // leave as CancelledError, as the header promises, that type must stay outside
        // std::exception; the same holds in download().
        throw;
    } catch (const std::exception&) {
        throw AddOnException(AddOnProblem::CONNECTION, "No answer for the add-on index", std::current_exception());
    }
}

AddOnIndexEntry AddOnDownloader::find(std::string_view address, std::string_view id, std::int32_t maxFormat,
                                      std::stop_token stop) const {
    const AddOnIndex listed = index(address, std::move(stop));
    const auto found = std::find_if(listed.addons.begin(), listed.addons.end(),
                                    [&](const AddOnIndexEntry& entry) { return entry.id == id; });
    if (found == listed.addons.end())
        throw AddOnException(AddOnProblem::UNAVAILABLE, "The index has no add-on " + std::string(id));
    // Tested before completeness, so an entry in a newer pack format asks for an update even if
    // its other fields would not pass here.
    if (found->format > maxFormat) {
        throw AddOnException(AddOnProblem::NEEDS_UPDATE,
                             std::string(id) + " is in pack format " + std::to_string(found->format));
    }
    if (isBlank(found->url) || found->bytes <= 0 || !matchesSha256Pattern(found->sha256))
        throw AddOnException(AddOnProblem::UNAVAILABLE, "The index's entry for " + std::string(id) + " is incomplete");
    // A copy, because `found` points into the local index, which ends with this call.
    AddOnIndexEntry entry = *found;
    entry.url = resolve(address, found->url);
    entry.sha256 = asciiLowercase(found->sha256);
    return entry;
}

void AddOnDownloader::download(const AddOnIndexEntry& entry, DownloadTarget& target, const OnProgress& onProgress,
                               std::stop_token stop) const {
    std::int64_t downloaded = target.size();
    // More bytes than the pack has cannot be its beginning, so nothing of them is kept.
    if (downloaded > entry.bytes) {
        target.clear();
        downloaded = 0;
    }
    onProgress(downloaded);
    if (downloaded == entry.bytes)
        return;

    // The stretch being measured: since when, and how much the target held then.
    std::int64_t stretchFromMs = floor_.clock->nowMs();
    // The lambdas below capture this and `downloaded` by reference, so a restart in onHead also
    // changes what checkRate measures.
    std::int64_t stretchFromBytes = downloaded;
    const auto checkRate = [&] {
        const std::int64_t nowMs = floor_.clock->nowMs();
        const std::int64_t spentMs = nowMs - stretchFromMs;
        // Runs only when a piece arrives, so a stretch can last longer than the window; the test
        // below therefore uses the time really spent.
        if (spentMs < floor_.windowMs)
            return;
        const std::int64_t brought = downloaded - stretchFromBytes;
        // Multiplied out to avoid the rounding of a division. With the defaults, a stretch of
        // 30,000 ms needs 30,720 bytes: 30,719 gives 30,719,000, below 30,720,000, and fails.
        if (brought * 1000 < floor_.minBytesPerSecond * spentMs) {
            throw AddOnException(AddOnProblem::TOO_SLOW, "The connection is too slow: " + std::to_string(brought) +
                                                             " bytes in " + std::to_string(spentMs / 1000) + " s");
        }
        // Each stretch starts from zero, so a fast beginning cannot make up for a slow remainder.
        stretchFromMs = nowMs;
        stretchFromBytes = downloaded;
    };

    bool answered = false;
    const auto onHead = [&](const http::HttpHead& head) {
        answered = true;
        // With 1,000 bytes held, the part must start at byte 1000; appending any other part would
        // put its bytes in the wrong place.
        if (downloaded >= 1 && head.status == 206 && startsAt(head.header("Content-Range"), downloaded))
            return;
        if (head.status == 200) {
            // The whole file from its start.
            if (downloaded >= 1) {
                target.clear();
                downloaded = 0;
                // Without this, a restart would leave the stretch's start above the new count, and
                // the bytes brought would come out too low or negative.
                stretchFromBytes = 0;
                onProgress(0);
            }
            return;
        }
        // A 206 gets this far when it starts at the wrong byte or when no range was asked for; it
        // is then refused like a 416.
        if (head.status != 416 && head.status != 206)
            throw AddOnException(AddOnProblem::UNAVAILABLE, "The add-on answered " + std::to_string(head.status));
        const std::int64_t asked = downloaded;
        // Emptying the target lets the next attempt ask for the whole file instead of repeating
        // the range that was just refused.
        target.clear();
        downloaded = 0;
        throw AddOnException(AddOnProblem::INTERRUPTED,
                             "The server would not carry on from byte " + std::to_string(asked));
    };
    const auto onBody = [&](std::span<const std::uint8_t> piece) {
        if (piece.empty())
            return;
        // Compared before appending, so the target never grows past the promised size. With 5,000
        // promised and 4,000 held, a piece of 1,001 bytes is refused whole.
        if (static_cast<std::int64_t>(piece.size()) > entry.bytes - downloaded) {
            throw AddOnException(AddOnProblem::DAMAGED,
                                 "Longer than the " + std::to_string(entry.bytes) + " bytes promised");
        }
        // Appended before it is counted, so if the target throws, `downloaded` does not include
        // the failed piece.
        target.append(piece);
        downloaded += static_cast<std::int64_t>(piece.size());
        onProgress(downloaded);
        // The piece that completes the pack skips the rate check, so a finished download is not
        // failed for being slow.
        if (downloaded < entry.bytes)
            checkRate();
    };

    http::HttpRequest request{.url = entry.url};
    // An empty target sends no range, so the whole file is asked for and a 200 is the only status
    // onHead accepts.
    if (downloaded >= 1)
        request.rangeFrom = downloaded;
    try {
        client_->stream(request, onHead, onBody, std::move(stop));
    } catch (const AddOnException&) {
        throw;
    } catch (const std::exception&) {
        throw AddOnException(answered ? AddOnProblem::INTERRUPTED : AddOnProblem::CONNECTION,
                             "Download of " + entry.id + " failed after " + std::to_string(downloaded) + " bytes",
                             std::current_exception());
    }
    // onBody has already refused any excess, so getting past this test means the target was
    // brought to exactly entry.bytes.
    if (downloaded < entry.bytes) {
        throw AddOnException(AddOnProblem::INTERRUPTED, "Stopped after " + std::to_string(downloaded) + " of " +
                                                            std::to_string(entry.bytes) + " bytes");
    }
}

}  // namespace orv::core::addons
