// Design note. The ring has no states beyond its counters: written (decoder), read (callback) and flushMark
// (decoder) only grow. A flush moves flushMark up to written, so both sides treat every earlier frame as
// consumed: the writer at once, the callback at its next read, which publishes read := max(read, flushMark)
// even when it takes nothing. The release store of written after the copies pairs with the callback's acquire
// load, and the release store of read pairs with the writer's acquire load, so neither side sees frames the
// other has not finished with. A writer that fills the ring in place (write spans, then commit) writes only into
// the free room, which the callback does not read until the commit's release store of written.
#include "playback/native/AudioRing.hpp"

#include <algorithm>
#include <cassert>
#include <new>

namespace orv::playback::native {

namespace {

// `count` interleaved frames from `samples` as floats times `scale`, the right value of each frame after its left.
void convertFrames(const std::int16_t* samples, std::int32_t count, float scale, float* left, float* right) {
    for (std::int32_t i = 0; i < count; ++i) {
        left[i] = scale * static_cast<float>(samples[2 * i]);
        right[i] = scale * static_cast<float>(samples[2 * i + 1]);
    }
}

}  // namespace

std::unique_ptr<AudioRing> zv_ring_create(std::int32_t capacity) {
    if (capacity < 1) {
        return nullptr;
    }
    try {
        auto ring = std::make_unique<AudioRing>();
        ring->samples.assign(static_cast<std::size_t>(capacity) * 2, 0);
        ring->capacity = capacity;
        return ring;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

RingSpans zv_ring_write_spans(AudioRing* ring, std::int32_t count) {
    const std::int32_t n = std::min(count, zv_ring_space(ring));
    if (n < 1) {
        return {};
    }
    const auto start = static_cast<std::int32_t>(ring->written.load(std::memory_order_relaxed) % ring->capacity);
    const std::int32_t head = std::min(ring->capacity - start, n);
    std::int16_t* samples = ring->samples.data();
    return {{samples + static_cast<std::size_t>(start) * 2, static_cast<std::size_t>(head) * 2},
            {samples, static_cast<std::size_t>(n - head) * 2}};
}

std::int32_t zv_ring_write(AudioRing* ring, const std::int16_t* frames, std::int32_t count) {
    const RingSpans room = zv_ring_write_spans(ring, count);
    std::copy_n(frames, room.first.size(), room.first.data());
    std::copy_n(frames + room.first.size(), room.second.size(), room.second.data());
    return zv_ring_commit(ring, room.frames());
}

void zv_ring_flush(AudioRing* ring) {
    ring->flushMark.store(ring->written.load(std::memory_order_relaxed), std::memory_order_release);
}

void zv_ring_set_playing(AudioRing* ring, std::int32_t flag) {
    ring->playing.store(flag != 0 ? 1 : 0, std::memory_order_release);
}

void zv_ring_set_gain(AudioRing* ring, float gain) {
    ring->gain.store(gain, std::memory_order_relaxed);
}

std::int32_t zv_ring_read(AudioRing* ring, float* left, float* right, std::int32_t count) {
    if (count < 1) {
        return 0;
    }
    if (ring->playing.load(std::memory_order_acquire) == 0) {
        std::fill_n(left, count, 0.0f);
        std::fill_n(right, count, 0.0f);
        return 0;
    }
    const std::int64_t consumed =
        std::max(ring->read.load(std::memory_order_relaxed), ring->flushMark.load(std::memory_order_acquire));
    const std::int64_t available = ring->written.load(std::memory_order_acquire) - consumed;
    // The writer saw at most these reads when it counted its space, so it never wrote past the waiting frames.
    assert(available >= 0 && available <= ring->capacity);
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(available, count));
    const float scale = ring->gain.load(std::memory_order_relaxed) * (1.0f / 32768.0f);
    // The waiting frames run from the read index to the array's end, then on from its start.
    const auto start = static_cast<std::int32_t>(consumed % ring->capacity);
    const std::int32_t head = std::min(ring->capacity - start, n);
    convertFrames(ring->samples.data() + static_cast<std::size_t>(start) * 2, head, scale, left, right);
    convertFrames(ring->samples.data(), n - head, scale, left + head, right + head);
    ring->read.store(consumed + n, std::memory_order_release);
    if (n < count) {
        ring->silentWhilePlaying.fetch_add(count - n, std::memory_order_relaxed);
    }
    std::fill(left + n, left + count, 0.0f);
    std::fill(right + n, right + count, 0.0f);
    return n;
}

}  // namespace orv::playback::native
