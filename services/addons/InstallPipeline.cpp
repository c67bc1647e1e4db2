/*
 * Takes one pack from its index entry to an installed folder, in a fixed order of steps that each
 * rely on the one before. Room is checked before bytes are fetched, the bytes are hashed before
 * they are unpacked, and the download is deleted only once unpacking has returned. Each step
 * reports to the screen through the shared states, and storage calls are mostly wrapped so that a
 * failure carries the problem that fits the step.
 */
#include "services/addons/InstallPipeline.hpp"

#include "platform/concurrent/CancelledError.hpp"
#include "platform/hash/Sha256.hpp"
#include "services/addons/AddOnGuard.hpp"

#include <algorithm>
#include <exception>
#include <limits>

namespace orv::services::addons {
namespace {

using core::addons::AddOnException;
using core::addons::AddOnIndexEntry;
using core::addons::AddOnProblem;
using core::addons::AddOnState;
using core::addons::AddOnStatus;

constexpr std::int64_t MiB = 1024 * 1024;
constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();

// Multiplies before dividing, so small values keep their precision. A product that overflows
// yields the largest value undivided, which no free space can satisfy.
std::int64_t timesOver(std::int64_t value, std::int64_t times, std::int64_t over) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(value, times, &product))
        return most;
    return product / over;
}

std::int64_t plus(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? most : sum;
}

// The storage's partial download of one pack, as the downloader writes it.
class StorageTarget final : public core::addons::DownloadTarget {
  public:
    StorageTarget(library::AddOnStorage& storage, std::string id) : storage_(storage), id_(std::move(id)) {}
    void append(std::span<const std::uint8_t> bytes) override {
        // A failed append counts as a full device, whereas failing to clear or measure the partial
        // download counts as an interruption.
        guard(AddOnProblem::NO_SPACE, [&] { storage_.appendDownload(id_, bytes); });
    }
    void clear() override {
        guard(AddOnProblem::INTERRUPTED, [&] { storage_.deleteDownload(id_); });
    }
    std::int64_t size() override {
        return guard(AddOnProblem::INTERRUPTED, [&] { return storage_.downloadedBytes(id_); });
    }

  private:
    library::AddOnStorage& storage_;
    std::string id_;
};

}  // namespace

void InstallPipeline::run(const std::string& id, std::stop_token stop) {
    const AddOnIndexEntry entry = parts_.downloader.find(parts_.indexUrl, id, maxFormat, stop);
    parts_.states.change(id, [&entry](const AddOnState& state) { return AddOnStates::withSizesOf(state, entry); });
    guard(AddOnProblem::STORAGE_UNAVAILABLE, [&] { parts_.storage.checkUsable(); });
    checkRoom(entry);
    download(entry, stop);
    // The status changes before verification, because hashing already fills the first part of
    // installProgress. Resetting downloadedBytes ends the download display.
    parts_.states.change(id, [](AddOnState state) {
        state.status = AddOnStatus::INSTALLING;
        state.downloadedBytes = 0;
        state.installProgress = 0.0f;
        return state;
    });
    InstallProgress progress(parts_.states, id);
    verify(entry, progress, stop);
    parts_.unpacker.unpack(entry, progress, stop);
    // By now addon.json is in place, so the pack no longer needs its download. A stop or a full
    // device before this point leaves those bytes for another attempt.
    parts_.storage.deleteDownload(id);
    parts_.states.change(id, [](AddOnState state) {
        state.installProgress = std::nullopt;
        return state;
    });
    // A stop noticed here skips the catalog refresh and ends the job as cancelled, though the
    // pack's folder is already complete.
    platform::concurrent::throwIfStopped(stop);
    parts_.refreshCatalog(stop);
    parts_.log.info("Add-on " + id + " " + entry.version + " installed");
}

// The download and the unpacked folder exist side by side, so both count. For example, 100 MB that
// unpack to 300 MB need 100 + 330 = 430 MB; without an unpacked size, 100 MB are reckoned as 250
// MB.
std::int64_t InstallPipeline::neededBytes(const AddOnIndexEntry& entry) {
    return entry.unpackedBytes >= 1 ? plus(entry.bytes, timesOver(entry.unpackedBytes, 11, 10))
                                    : timesOver(entry.bytes, 5, 2);
}

void InstallPipeline::checkRoom(const AddOnIndexEntry& entry) {
    const std::optional<std::int64_t> free = guard(AddOnProblem::NO_SPACE, [&] { return parts_.storage.freeBytes(); });
    // Storage that cannot tell its free space does not block the install; a full device then shows
    // up as a failed write.
    if (!free)
        return;
    const std::int64_t downloaded =
        guard(AddOnProblem::INTERRUPTED, [&] { return parts_.storage.downloadedBytes(entry.id); });
    // Bytes already downloaded are missing from the free space, so they are taken off the need: of
    // 430 MB with 60 MB present, 370 MB must be free.
    const std::int64_t needed = neededBytes(entry) - std::max<std::int64_t>(downloaded, 0);
    if (*free < needed)
        throw AddOnException(AddOnProblem::NO_SPACE,
                             std::to_string(needed / MiB) + " MB needed, " + std::to_string(*free / MiB) + " MB free");
}

void InstallPipeline::download(const AddOnIndexEntry& entry, std::stop_token stop) {
    StorageTarget target(parts_.storage, entry.id);
    // The minimum of 1 keeps the division below valid for packs under 200 bytes.
    const std::int64_t step = std::max<std::int64_t>(entry.bytes / 200, 1);
    std::int64_t lastStep = -1;
    const auto onProgress = [&](std::int64_t received) {
        const std::int64_t now = received / step;
        // With 1003 bytes the step is 5, so 1000 and 1003 both fall in step 200; the second test
        // still lets the full count through.
        if (now == lastStep && received != entry.bytes)
            return;
        lastStep = now;
        parts_.states.change(entry.id, [received](AddOnState state) {
            state.downloadedBytes = received;
            return state;
        });
    };
    std::exception_ptr failure;
    bool resumable = true;
    // Failures are held back rather than thrown at once, so that finishDownload runs after a stop
    // or a lost connection as well as after success. The original exception is then rethrown
    // unchanged.
    try {
        parts_.downloader.download(entry, target, onProgress, stop);
    } catch (const AddOnException& error) {
        // A body longer than promised is not the pack: what it left cannot be carried on from.
        resumable = error.problem() != AddOnProblem::DAMAGED;
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    guard(AddOnProblem::NO_SPACE, [&] { parts_.storage.finishDownload(entry.id); });
    if (!resumable)
        guard(AddOnProblem::INTERRUPTED, [&] { parts_.storage.deleteDownload(entry.id); });
    if (failure)
        std::rethrow_exception(failure);
}

void InstallPipeline::verify(const AddOnIndexEntry& entry, InstallProgress& progress, std::stop_token stop) {
    const auto hasher = platform::hash::platformSha256Hasher();
    std::int64_t offset = 0;
    while (offset < entry.bytes) {
        platform::concurrent::throwIfStopped(stop);
        const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(verifyPartBytes, entry.bytes - offset));
        const std::vector<std::uint8_t> part =
            guard(AddOnProblem::INTERRUPTED, [&] { return parts_.storage.readDownload(entry.id, offset, count); });
        // An empty read means the stored file ends early. Offset then stays short of the entry's
        // size, and the check below refuses the download.
        if (part.empty())
            break;
        hasher->update(part, 0, static_cast<std::int32_t>(part.size()));
        offset += static_cast<std::int64_t>(part.size());
        progress.show(static_cast<double>(offset) / static_cast<double>(entry.bytes) * 0.15);
    }
    // Whole, and not a byte longer than the pack.
    const bool whole = offset == entry.bytes && guard(AddOnProblem::INTERRUPTED, [&] {
                                                    return parts_.storage.downloadedBytes(entry.id);
                                                }) == entry.bytes;
    if (whole && hasher->hex() == entry.sha256)
        return;
    // Deleted so that the next install starts afresh instead of resuming from bytes that can never
    // match the hash.
    parts_.storage.deleteDownload(entry.id);
    throw AddOnException(AddOnProblem::DAMAGED, "The download of " + entry.id + " is not the pack the index describes");
}

}  // namespace orv::services::addons
