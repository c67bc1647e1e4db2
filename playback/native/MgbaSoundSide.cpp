#include "playback/native/MgbaSoundSide.hpp"

#include <algorithm>
#include <cstring>

#include "playback/native/MgbaLibrary.hpp"

// clang-format off
#include <mgba/internal/gba/gba.h>
// clang-format on

namespace orv::playback::native {

namespace {

// The head of blip_buf 1.1.0's buffer; its samples (one int each) follow it, as many as it holds plus
// BUFFER_EXTRA.
struct BlipHead {
    std::uint64_t factor;
    std::uint64_t offset;
    std::int32_t avail;
    std::int32_t size;
    std::int32_t integrator;
};
static_assert(sizeof(BlipHead) == 32);
constexpr std::int64_t BUFFER_EXTRA = 18;  // half its kernel on both sides, and two more
constexpr std::int32_t MOST_SAMPLES = 1 << 20;
static_assert(sizeof(GBAAudio::lastLeft) == 2 && sizeof(GBAAudio::lastRight) == 2 && sizeof(GBAAudio::clock) == 4);

// The bytes of `buffer` (a cleared one at `clock` and `sampleRate`), or 0 when it is not laid out as known here.
std::size_t bufferBytes(const blip_t* buffer, double clock, std::int32_t sampleRate) {
    if (buffer == nullptr) {
        return 0;
    }
    BlipHead head{};
    std::memcpy(&head, buffer, sizeof head);
    // As blip_set_rates computes it: the time unit is 2^52 clocks.
    const double exact = static_cast<double>(std::uint64_t{1} << 52) * sampleRate / clock;
    auto factor = static_cast<std::uint64_t>(exact);
    if (static_cast<double>(factor) < exact) {
        ++factor;
    }
    if (head.factor != factor || head.offset != factor / 2 || head.avail != 0 || head.integrator != 0 ||
        head.size < 1 || head.size > MOST_SAMPLES) {
        return 0;
    }
    const std::size_t samples = static_cast<std::size_t>(head.size + BUFFER_EXTRA);
    const auto* words = reinterpret_cast<const std::uint8_t*>(buffer) + sizeof head;
    if (!std::all_of(words, words + samples * sizeof(std::int32_t), [](std::uint8_t b) { return b == 0; })) {
        return 0;
    }
    return sizeof head + samples * sizeof(std::int32_t);
}

}  // namespace

std::optional<MgbaSoundSide> MgbaSoundSide::of(mCore* core, std::int32_t sampleRate) {
    auto* gba = static_cast<GBA*>(core->board);
    GBAAudio* audio = &gba->audio;
    blip_t* left = core->getAudioChannel(core, 0);
    blip_t* right = core->getAudioChannel(core, 1);
    if (audio->p != gba || audio->psg.left != left || audio->psg.right != right) {
        return std::nullopt;
    }
    const double clock = static_cast<double>(core->frequency(core));
    const std::size_t bytes = bufferBytes(left, clock, sampleRate);
    if (bytes == 0 || bufferBytes(right, clock, sampleRate) != bytes) {
        return std::nullopt;
    }
    return MgbaSoundSide(audio, left, right, bytes);
}

void MgbaSoundSide::save(std::span<std::uint8_t> into) const {
    std::uint8_t* at = into.data();
    std::memcpy(at, &audio_->lastLeft, 2);
    std::memcpy(at + 2, &audio_->lastRight, 2);
    std::memcpy(at + 4, &audio_->clock, 4);
    std::memcpy(at + SCALARS, left_, bufferBytes_);
    std::memcpy(at + SCALARS + bufferBytes_, right_, bufferBytes_);
}

void MgbaSoundSide::load(std::span<const std::uint8_t> from) const {
    const std::uint8_t* at = from.data();
    std::memcpy(&audio_->lastLeft, at, 2);
    std::memcpy(&audio_->lastRight, at + 2, 2);
    std::memcpy(&audio_->clock, at + 4, 4);
    std::memcpy(static_cast<void*>(left_), at + SCALARS, bufferBytes_);
    std::memcpy(static_cast<void*>(right_), at + SCALARS + bufferBytes_, bufferBytes_);
}

}  // namespace orv::playback::native
