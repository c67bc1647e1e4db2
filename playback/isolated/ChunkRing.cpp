// Design note. The shared memory is a page of counters followed by the ring's bytes. Each side keeps its own
// counter privately and only stores it into the shared page, so a helper that scribbles over the page can make
// the program see malformed counters (which fail the helper) but cannot make it read outside the ring or move
// its own position. The memfd is sealed against shrinking and growing before the helper gets it, so the mapping
// stays valid whatever the helper does with its descriptor.
#include "playback/isolated/ChunkRing.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "playback/isolated/DecoderMessages.hpp"

namespace orv::playback::isolated {

struct ChunkRing::Shared {
    alignas(64) std::atomic<std::uint64_t> written;  // bytes ever published (helper)
    alignas(64) std::atomic<std::uint64_t> read;     // bytes ever taken (program)
    alignas(64) std::atomic<std::uint32_t> waiting;  // 1: the program is about to sleep until a frame comes
};

namespace {

constexpr std::size_t SHARED_PAGE = 4096;
constexpr std::size_t MAPPED_BYTES = SHARED_PAGE + ChunkRing::RING_BYTES;
static_assert(sizeof(std::atomic<std::uint64_t>) == 8 && std::atomic<std::uint64_t>::is_always_lock_free);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

void* mapShared(int descriptor) {
    void* memory = ::mmap(nullptr, MAPPED_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

}  // namespace

std::unique_ptr<ChunkRing> ChunkRing::create() {
    const auto failed = [](int descriptor) {
        const int error = errno;
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        throw std::system_error(error, std::generic_category(), "shared memory for rendering ahead");
    };
    const int descriptor = ::memfd_create("orveltide-chunks", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (descriptor < 0) {
        failed(descriptor);
    }
    if (::ftruncate(descriptor, static_cast<off_t>(MAPPED_BYTES)) != 0 ||
        ::fcntl(descriptor, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        failed(descriptor);
    }
    void* memory = mapShared(descriptor);
    if (memory == nullptr) {
        failed(descriptor);
    }
    // A fresh memfd reads as zeros: every counter starts at 0.
    return std::unique_ptr<ChunkRing>(new ChunkRing(descriptor, memory));
}

std::unique_ptr<ChunkRing> ChunkRing::adopt(int descriptor) {
    struct stat status {};
    void* memory = nullptr;
    if (::fstat(descriptor, &status) == 0 && status.st_size == static_cast<off_t>(MAPPED_BYTES)) {
        memory = mapShared(descriptor);
    }
    ::close(descriptor);
    if (memory == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<ChunkRing>(new ChunkRing(-1, memory));
}

ChunkRing::ChunkRing(int descriptor, void* memory)
    : descriptor_(descriptor),
      shared_(static_cast<Shared*>(memory)),
      data_(static_cast<std::uint8_t*>(memory) + SHARED_PAGE) {}

ChunkRing::~ChunkRing() {
    ::munmap(shared_, MAPPED_BYTES);
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

std::size_t ChunkRing::room() const {
    const std::uint64_t waiting = position_ - shared_->read.load(std::memory_order_acquire);
    return waiting > RING_BYTES ? 0 : RING_BYTES - static_cast<std::size_t>(waiting);
}

bool ChunkRing::publish(std::span<const std::uint8_t> frame) {
    if (frame.size() > room()) {
        return false;
    }
    const auto start = static_cast<std::size_t>(position_ % RING_BYTES);
    const std::size_t first = std::min(frame.size(), RING_BYTES - start);
    std::memcpy(data_ + start, frame.data(), first);
    std::memcpy(data_, frame.data() + first, frame.size() - first);
    position_ += frame.size();
    shared_->written.store(position_, std::memory_order_seq_cst);
    return true;
}

bool ChunkRing::takeWaiting() {
    return shared_->waiting.exchange(0, std::memory_order_seq_cst) != 0;
}

void ChunkRing::copyOut(std::uint64_t from, std::uint8_t* into, std::size_t count) const {
    if (count == 0) {
        return;
    }
    const auto start = static_cast<std::size_t>(from % RING_BYTES);
    const std::size_t first = std::min(count, RING_BYTES - start);
    std::memcpy(into, data_ + start, first);
    std::memcpy(into + first, data_, count - first);
}

bool ChunkRing::hasFrame() const {
    return shared_->written.load(std::memory_order_seq_cst) != position_;
}

ChunkRing::Took ChunkRing::take(std::uint8_t& kind, std::vector<std::uint8_t>& payload) {
    const std::uint64_t written = shared_->written.load(std::memory_order_seq_cst);
    const std::uint64_t waiting = written - position_;
    if (waiting == 0) {
        return Took::NOTHING;
    }
    // Frames are published whole: less than a header, or more than the ring holds, is no frame.
    if (waiting < messages::HEADER_BYTES || waiting > RING_BYTES) {
        return Took::MALFORMED;
    }
    std::uint8_t header[messages::HEADER_BYTES];
    copyOut(position_, header, sizeof header);
    messages::Header announced;
    try {
        announced = messages::readHeader(std::span<const std::uint8_t, messages::HEADER_BYTES>(header),
                                         messages::MAX_REPLY_BYTES);
    } catch (const messages::MalformedMessage&) {
        return Took::MALFORMED;
    }
    if (announced.payloadBytes > waiting - messages::HEADER_BYTES) {
        return Took::MALFORMED;
    }
    kind = announced.kind;
    payload.resize(announced.payloadBytes);
    copyOut(position_ + messages::HEADER_BYTES, payload.data(), payload.size());
    position_ += messages::HEADER_BYTES + announced.payloadBytes;
    shared_->read.store(position_, std::memory_order_release);
    return Took::FRAME;
}

void ChunkRing::setWaiting(bool waiting) {
    shared_->waiting.store(waiting ? 1 : 0, std::memory_order_seq_cst);
}

}  // namespace orv::playback::isolated
