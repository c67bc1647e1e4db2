#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace orv::playback::native {

// The hand-over point between the decoder thread, which writes interleaved 16-bit stereo frames, and the audio
// device's callback thread, which takes 32-bit float frames. One producer (the decoder thread: write, flush,
// space, written, read position), one consumer (the callback: read), and the main thread for the playing flag
// and the gain. Counters only grow; frame f lives at index f mod capacity (left at 2 * index, right at
// 2 * index + 1). The frames still waiting are those from max(read, flushMark) up to written.
struct AudioRing {
    std::int32_t capacity = 0;
    std::vector<std::int16_t> samples{};     // capacity * 2, zero-filled at creation
    std::atomic<std::int64_t> written{0};    // frames ever written; release store after the copies
    std::atomic<std::int64_t> read{0};       // frames ever consumed by the callback
    std::atomic<std::int64_t> flushMark{0};  // everything below it is discarded
    std::atomic<std::int32_t> playing{0};    // 1: the callback consumes frames; 0: it outputs silence
    std::atomic<float> gain{1.0f};           // output factor, read and written without ordering
    // Frames of silence the callback gave while playing because nothing waited (a gap, or the end of the sound).
    std::atomic<std::int64_t> silentWhilePlaying{0};
};

// A ring of `capacity` frames (the engine's: 16,352, 341 ms at 48,000 Hz), not playing, gain 1.0.
// Null when the capacity is below 1 or memory runs out.
std::unique_ptr<AudioRing> zv_ring_create(std::int32_t capacity);

// Decoder thread. Frames played since creation, discarded frames counted as played: max(read, flushMark).
// Inline, as the other counters the decoder thread asks for every chunk.
inline std::int64_t zv_ring_read_position(AudioRing* ring) {
    const std::int64_t read = ring->read.load(std::memory_order_acquire);
    const std::int64_t flushed = ring->flushMark.load(std::memory_order_relaxed);
    return read > flushed ? read : flushed;
}
// Decoder thread. Free frames: capacity - (written - max(read, flushMark)).
inline std::int32_t zv_ring_space(AudioRing* ring) {
    const std::int64_t waiting = ring->written.load(std::memory_order_relaxed) - zv_ring_read_position(ring);
    // The callback consumes only written frames, and the writer never writes past the frames still waiting.
    assert(waiting >= 0 && waiting <= ring->capacity);
    return ring->capacity - static_cast<std::int32_t>(waiting);
}
// The free room for frames about to be written, as interleaved samples in ring order: `first` runs from the write
// index at most to the array's end, `second` from the array's start (empty unless the room wraps).
struct RingSpans {
    std::span<std::int16_t> first;
    std::span<std::int16_t> second;

    std::int32_t frames() const { return static_cast<std::int32_t>((first.size() + second.size()) / 2); }
};

// Decoder thread. Room for min(count, space) frames, to be filled in place and then published by zv_ring_commit;
// the callback never reads it before. Asking again before the commit gives the same room.
RingSpans zv_ring_write_spans(AudioRing* ring, std::int32_t count);
// Decoder thread. Publishes the first min(count, space) frames of the room from zv_ring_write_spans, in ring order;
// returns how many.
inline std::int32_t zv_ring_commit(AudioRing* ring, std::int32_t count) {
    const std::int32_t space = zv_ring_space(ring);
    const std::int32_t n = count < space ? count : space;
    if (n < 1) {
        return 0;
    }
    // The release store pairs with the callback's acquire load of written: it sees the frames filled in place.
    ring->written.store(ring->written.load(std::memory_order_relaxed) + n, std::memory_order_release);
    return n;
}
// Decoder thread. Copies min(count, space) frames of interleaved stereo from `frames`; returns how many.
// Frames that do not fit are not written.
std::int32_t zv_ring_write(AudioRing* ring, const std::int16_t* frames, std::int32_t count);
// Total frames ever written (acquire load).
inline std::int64_t zv_ring_written(AudioRing* ring) {
    return ring->written.load(std::memory_order_acquire);
}
// Decoder thread. Discards every frame written so far; the writer counts the space as free at once.
void zv_ring_flush(AudioRing* ring);
// Main thread. Non-zero turns consumption on; with it off the callback outputs silence and consumes nothing.
void zv_ring_set_playing(AudioRing* ring, std::int32_t flag);
// Any thread. Whether the callback consumes frames (the flag last set).
inline bool zv_ring_playing(AudioRing* ring) {
    return ring->playing.load(std::memory_order_acquire) != 0;
}
// Main thread.
void zv_ring_set_gain(AudioRing* ring, float gain);
// Any thread. The frames of silence the callback gave while playing because nothing waited in the ring.
inline std::int64_t zv_ring_silent_while_playing(const AudioRing* ring) {
    return ring->silentWhilePlaying.load(std::memory_order_relaxed);
}
// Callback thread; never locks or allocates. Writes `count` frames to `left` and `right` (each at least `count`
// floats; they may be the same buffer, then the right channel's values land last), sample * gain / 32768, zeros
// after the frames that were waiting. Returns the frames taken from the ring (0 while not playing).
std::int32_t zv_ring_read(AudioRing* ring, float* left, float* right, std::int32_t count);

}  // namespace orv::playback::native
