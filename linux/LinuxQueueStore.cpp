/*
 * Holds the play queue in memory and mirrors it to a small text file. Each public call takes the
 * mutex and runs readOnce before it touches saved_, so a change is compared with what the disk
 * held. keep then skips an equal queue or passes the new one to writeFile. The private helpers
 * take no lock: they need the caller's, and locking again would deadlock on this non-recursive
 * mutex.
 */
#include "linux/LinuxQueueStore.hpp"

#include <string>
#include <vector>

#include "linux/AppFolders.hpp"
#include "platform/files/IoError.hpp"
#include "platform/text/Numbers.hpp"
#include "platform/text/Utf8.hpp"

namespace orv::linux {

using playback::api::SavedQueue;

LinuxQueueStore::LinuxQueueStore(std::filesystem::path file, std::shared_ptr<platform::files::FileSystem> files)
    : file_(std::move(file)), files_(std::move(files)) {}

std::optional<SavedQueue> LinuxQueueStore::load() {
    const std::lock_guard lock(mutex_);
    readOnce();
    return saved_;
}

void LinuxQueueStore::save(const SavedQueue& queue) {
    if (queue.itemIds.empty())
        return;
    const std::lock_guard lock(mutex_);
    readOnce();
    keep(queue);
}

void LinuxQueueStore::saveIndex(std::int32_t index) {
    const std::lock_guard lock(mutex_);
    readOnce();
    if (!saved_ || index < 0 || static_cast<std::size_t>(index) >= saved_->itemIds.size())
        return;
    // A new queue is built, since changing saved_ in place would make keep see no difference and
    // skip the write.
    keep(SavedQueue{saved_->itemIds, index});
}

void LinuxQueueStore::readOnce() {
    if (loaded_)
        return;
    // A temporary left by a process killed mid-save holds nothing the file lacks.
    files_->removeLeftoversOf(file_, ".new");
    saved_ = readFile();
    // Set even when readFile gave none, so a missing or malformed file is not read again.
    loaded_ = true;
}

void LinuxQueueStore::keep(SavedQueue queue) {
    if (saved_ == queue)
        return;
    saved_ = std::move(queue);
    writeFile(*saved_);
}

std::optional<SavedQueue> LinuxQueueStore::readFile() {
    std::string text;
    try {
        const auto metadata = files_->metadata(file_);
        if (!metadata || !metadata->isRegularFile)
            return std::nullopt;
        const auto bytes = files_->read(file_, MAX_BYTES);
        text = platform::text::toValidUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const platform::files::IoError&) {
        return std::nullopt;
    }
    std::vector<std::string_view> lines;
    std::string_view rest(text);
    for (;;) {
        const std::size_t end = rest.find('\n');
        // At the last line `end` is npos and substr takes the whole rest. Text ending in "\n" thus
        // yields a final empty line, which the id loop below drops.
        lines.push_back(rest.substr(0, end));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    if (lines.size() < 2 || lines[0] != HEADER)
        return std::nullopt;
    const auto index = platform::text::toIntOrNull(lines[1]);
    if (!index)
        return std::nullopt;
    SavedQueue queue{{}, *index};
    for (std::size_t i = 2; i < lines.size(); ++i)
        if (!lines[i].empty())
            queue.itemIds.emplace_back(lines[i]);
    // One bad index rejects the whole file: with two ids, 0 and 1 pass, 2 gives no queue.
    if (queue.itemIds.empty() || queue.index < 0 || static_cast<std::size_t>(queue.index) >= queue.itemIds.size())
        return std::nullopt;
    return queue;
}

void LinuxQueueStore::writeFile(const SavedQueue& queue) {
    std::string text(HEADER);
    text += '\n';
    text += std::to_string(queue.index);
    text += '\n';
    for (const auto& id : queue.itemIds) {
        // An id "a\nb" would be read back as two ids and shift the index of those after it.
        // Returning here leaves the file untouched.
        if (id.find_first_of("\r\n") != std::string::npos)
            return;
        text += id;
        text += '\n';
    }
    try {
        files_->writeAtomically(file_, platform::files::asBytes(text), ".new");
        AppFolders::excludeFromBackup(file_);
    } catch (const platform::files::IoError&) {
        // The old file stays; the queue is kept in memory.
    }
}

}  // namespace orv::linux
