// Design note. Each FileOperation kind has a counter (calls so far) and an armed call number. failNth arms
// "calls + n"; the call that brings `calls` to that number fails and disarms it. Counting and the check
// happen under mutex_; the inner file system is called outside it.
#include "platform/files/FaultyFileSystem.hpp"

#include "platform/files/IoError.hpp"

#include <cassert>
#include <stdexcept>
#include <string>
#include <system_error>

namespace orv::platform::files {

namespace {

std::size_t indexOf(FileOperation operation) {
    return static_cast<std::size_t>(operation);
}

}  // namespace

FaultyFileSystem::FaultyFileSystem(std::shared_ptr<FileSystem> inner) : inner_(std::move(inner)) {
    if (!inner_) {
        throw std::invalid_argument("A faulty file system needs a file system to wrap");
    }
}

void FaultyFileSystem::failNth(FileOperation operation, int n, int errorNumber) {
    if (n < 0) {
        throw std::invalid_argument("The call to fail must be 1 or more, or 0 for none: " + std::to_string(n));
    }
    const std::lock_guard lock(mutex_);
    Counter& counter = counters_[indexOf(operation)];
    counter.failAt = n == 0 ? 0 : counter.calls + n;
    counter.errorNumber = errorNumber;
}

int FaultyFileSystem::calls(FileOperation operation) const {
    const std::lock_guard lock(mutex_);
    return counters_[indexOf(operation)].calls;
}

std::optional<IoError> FaultyFileSystem::countAndCheck(FileOperation operation, const std::string& what) {
    const std::lock_guard lock(mutex_);
    Counter& counter = counters_[indexOf(operation)];
    ++counter.calls;
    // An armed number lies ahead of the calls: the call that reaches it disarms it.
    assert(counter.failAt == 0 || counter.failAt >= counter.calls);
    if (counter.failAt == 0 || counter.calls != counter.failAt)
        return std::nullopt;
    counter.failAt = 0;
    if (counter.errorNumber == 0)
        return IoError(what);
    return IoError(what + ": " + std::generic_category().message(counter.errorNumber),
                   ioErrorKindOf(counter.errorNumber));
}

std::optional<std::vector<std::filesystem::path>> FaultyFileSystem::list(const std::filesystem::path& folder) {
    return inner_->list(folder);
}

std::optional<FileMetadata> FaultyFileSystem::metadata(const std::filesystem::path& path) {
    return inner_->metadata(path);
}

std::vector<std::uint8_t> FaultyFileSystem::read(const std::filesystem::path& file, std::uint64_t maxBytes) {
    if (auto failure = countAndCheck(FileOperation::READ, "Injected read failure: " + file.string())) {
        throw *failure;
    }
    return inner_->read(file, maxBytes);
}

std::vector<std::uint8_t> FaultyFileSystem::readAt(const std::filesystem::path& file, std::uint64_t offset,
                                                   std::size_t count) {
    if (auto failure = countAndCheck(FileOperation::READ, "Injected read failure: " + file.string())) {
        throw *failure;
    }
    return inner_->readAt(file, offset, count);
}

void FaultyFileSystem::write(const std::filesystem::path& file, std::span<const std::uint8_t> bytes, WriteSync sync) {
    if (auto failure = countAndCheck(FileOperation::WRITE, "Injected write failure: " + file.string())) {
        inner_->write(file, bytes.first(bytes.size() / 2), sync);
        throw *failure;
    }
    inner_->write(file, bytes, sync);
}

void FaultyFileSystem::writeNew(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                                WriteSync sync) {
    if (auto failure = countAndCheck(FileOperation::WRITE, "Injected write failure: " + file.string())) {
        inner_->writeNew(file, bytes.first(bytes.size() / 2), sync);
        inner_->remove(file);
        throw *failure;
    }
    inner_->writeNew(file, bytes, sync);
}

void FaultyFileSystem::append(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    if (auto failure = countAndCheck(FileOperation::WRITE, "Injected write failure: " + file.string())) {
        inner_->append(file, bytes.first(bytes.size() / 2));
        throw *failure;
    }
    inner_->append(file, bytes);
}

void FaultyFileSystem::atomicMove(const std::filesystem::path& source, const std::filesystem::path& target) {
    if (auto failure = countAndCheck(FileOperation::RENAME,
                                     "Injected rename failure: " + source.string() + " to " + target.string())) {
        throw *failure;
    }
    inner_->atomicMove(source, target);
}

void FaultyFileSystem::moveUnsynced(const std::filesystem::path& source, const std::filesystem::path& target) {
    if (auto failure = countAndCheck(FileOperation::RENAME,
                                     "Injected rename failure: " + source.string() + " to " + target.string())) {
        throw *failure;
    }
    inner_->moveUnsynced(source, target);
}

void FaultyFileSystem::syncVolume(const std::filesystem::path& path) {
    if (auto failure = countAndCheck(FileOperation::SYNC, "Injected sync failure: " + path.string())) {
        throw *failure;
    }
    inner_->syncVolume(path);
}

bool FaultyFileSystem::remove(const std::filesystem::path& path) {
    return inner_->remove(path);
}

void FaultyFileSystem::removeRecursively(const std::filesystem::path& path) {
    inner_->removeRecursively(path);
}

void FaultyFileSystem::createDirectories(const std::filesystem::path& folder) {
    inner_->createDirectories(folder);
}

std::optional<std::uint64_t> FaultyFileSystem::freeBytes(const std::filesystem::path& path) {
    return inner_->freeBytes(path);
}

}  // namespace orv::platform::files
