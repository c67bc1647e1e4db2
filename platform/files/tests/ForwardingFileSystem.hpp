#pragma once

// A base for the tests' own file systems: every call goes on to an inner one (the system's by default), so a
// fake overrides only the calls it changes or watches.

#include <memory>

#include "platform/files/FileSystem.hpp"
#include "platform/files/PosixFileSystem.hpp"

namespace orv::platform::files::testing {

class ForwardingFileSystem : public FileSystem {
  public:
    explicit ForwardingFileSystem(std::shared_ptr<FileSystem> inner = std::make_shared<PosixFileSystem>())
        : inner_(std::move(inner)) {}

    std::optional<std::vector<std::filesystem::path>> list(const std::filesystem::path& folder) override {
        return inner_->list(folder);
    }
    std::optional<FileMetadata> metadata(const std::filesystem::path& path) override { return inner_->metadata(path); }
    std::vector<std::uint8_t> read(const std::filesystem::path& file, std::uint64_t maxBytes) override {
        return inner_->read(file, maxBytes);
    }
    std::vector<std::uint8_t> readAt(const std::filesystem::path& file, std::uint64_t offset,
                                     std::size_t count) override {
        return inner_->readAt(file, offset, count);
    }
    void write(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
               WriteSync sync = WriteSync::NONE) override {
        inner_->write(file, bytes, sync);
    }
    void writeNew(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                  WriteSync sync = WriteSync::NONE) override {
        inner_->writeNew(file, bytes, sync);
    }
    void append(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) override {
        inner_->append(file, bytes);
    }
    void atomicMove(const std::filesystem::path& source, const std::filesystem::path& target) override {
        inner_->atomicMove(source, target);
    }
    void moveUnsynced(const std::filesystem::path& source, const std::filesystem::path& target) override {
        inner_->moveUnsynced(source, target);
    }
    void syncVolume(const std::filesystem::path& path) override { inner_->syncVolume(path); }
    bool remove(const std::filesystem::path& path) override { return inner_->remove(path); }
    void removeRecursively(const std::filesystem::path& path) override { inner_->removeRecursively(path); }
    void createDirectories(const std::filesystem::path& folder) override { inner_->createDirectories(folder); }
    std::optional<std::uint64_t> freeBytes(const std::filesystem::path& path) override {
        return inner_->freeBytes(path);
    }

  protected:
    FileSystem& inner() { return *inner_; }

  private:
    std::shared_ptr<FileSystem> inner_;
};

}  // namespace orv::platform::files::testing
