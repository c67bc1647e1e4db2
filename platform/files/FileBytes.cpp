#include "platform/files/FileBytes.hpp"

#include <sys/mman.h>

#include <utility>

namespace orv::platform::files {

FileBytes FileBytes::mapping(const void* address, std::size_t size) {
    FileBytes bytes;
    bytes.mapped_ = static_cast<const std::uint8_t*>(address);
    bytes.mappedSize_ = size;
    return bytes;
}

FileBytes::~FileBytes() {
    unmap();
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : held_(std::move(other.held_)),
      mapped_(std::exchange(other.mapped_, nullptr)),
      mappedSize_(std::exchange(other.mappedSize_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        unmap();
        held_ = std::move(other.held_);
        mapped_ = std::exchange(other.mapped_, nullptr);
        mappedSize_ = std::exchange(other.mappedSize_, 0);
    }
    return *this;
}

void FileBytes::unmap() {
    if (mapped_)
        ::munmap(const_cast<std::uint8_t*>(mapped_), mappedSize_);
    mapped_ = nullptr;
    mappedSize_ = 0;
}

}  // namespace orv::platform::files
