#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace orv::playback::isolated {

// The memory the program and its decoder helper share for the chunks rendered ahead: a ring of whole frames
// (messages framed as on the socket), written by the helper only and read by the program only, so that a chunk
// that is already there is taken with no system call. The program creates it and hands it to the helper at the
// helper's start as descriptor RING_DESCRIPTOR; its size is sealed, so the helper cannot shrink it under the
// program. Nothing the program reads from it is trusted: the counters and every frame's length are checked
// against what the ring can hold, and each frame is copied out before it is read.
//
// Counters only grow: the frames waiting are the bytes from `read` up to `written`; byte b lives at b mod
// RING_BYTES. The helper publishes whole frames with a release store of `written`; the program publishes what
// it took with a release store of `read`. Before the program sleeps until a frame comes it sets `waiting` and
// looks once more; the helper, after publishing, clears `waiting` and, when it was set, sends a WAKE frame over
// the socket (both sides sequentially consistent, so one of them sees the other).
// Thread affinity: one producer thread (the helper's loop), one consumer thread (the program's decoder).
class ChunkRing {
  public:
    static constexpr int RING_DESCRIPTOR = 3;
    static constexpr std::size_t RING_BYTES = std::size_t{1} << 20;

    enum class Took { NOTHING, FRAME, MALFORMED };

    // The program's side: a fresh ring. Throws std::system_error when the system gives none.
    static std::unique_ptr<ChunkRing> create();
    // The helper's side: maps the ring behind `descriptor` and closes it; null when it is no such ring.
    static std::unique_ptr<ChunkRing> adopt(int descriptor);
    ~ChunkRing();
    ChunkRing(const ChunkRing&) = delete;
    ChunkRing& operator=(const ChunkRing&) = delete;

    // The program's side: the descriptor to hand to the helper (-1 on the helper's side).
    int descriptor() const { return descriptor_; }

    // Producer. The bytes free for frames.
    std::size_t room() const;
    // Copies one whole frame in and publishes it; false (nothing written) when it does not fit.
    bool publish(std::span<const std::uint8_t> frame);
    // Clears the consumer's `waiting` flag; true when it was set (the consumer may be asleep).
    bool takeWaiting();

    // Consumer. The next frame's kind and payload (whose storage is reused); MALFORMED when the counters or the
    // frame's header are not what the helper may write, which counts as a failed helper.
    Took take(std::uint8_t& kind, std::vector<std::uint8_t>& payload);
    // True when something waits to be taken (what it is is checked when it is taken).
    bool hasFrame() const;
    // Tells the producer whether the consumer is about to sleep until a frame comes.
    void setWaiting(bool waiting);

  private:
    struct Shared;
    ChunkRing(int descriptor, void* memory);
    void copyOut(std::uint64_t from, std::uint8_t* into, std::size_t count) const;

    int descriptor_ = -1;
    Shared* shared_ = nullptr;
    std::uint8_t* data_ = nullptr;
    std::uint64_t position_ = 0;  // the side's own counter (written or read), never read back from the ring
};

}  // namespace orv::playback::isolated
