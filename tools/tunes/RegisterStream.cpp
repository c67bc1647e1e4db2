/*
 * Turns an arrangement's voice events into register writes grouped by frame, then packs those
 * groups behind the setup writes into one looping byte stream.
 */
#include "tools/tunes/RegisterStream.hpp"

#include <algorithm>
#include <cassert>

namespace orv::tools::tunes {

std::vector<std::vector<RegisterWrite>> renderFrames(const Arrangement& arrangement, const EventWriter& write) {
    std::vector<std::vector<RegisterWrite>> frames(static_cast<std::size_t>(arrangement.totalFrames));
    for (int v = 0; v < VOICE_COUNT; ++v) {
        // The frame indexes the list unchecked; arrange keeps it below totalFrames because each
        // token lasts at least one step.
        for (const VoiceEvent& event : arrangement.voices[v])
            write(static_cast<Voice>(v), event.value, frames[static_cast<std::size_t>(event.frame)]);
    }
    return frames;
}

EncodedStream encodeStream(const std::vector<RegisterWrite>& setup,
                           const std::vector<std::vector<RegisterWrite>>& frames) {
    constexpr int MAX_IDLE_FRAMES = 126;
    EncodedStream out;
    const auto put = [&out](const RegisterWrite& w) {
        assert(w.reg < 0x80);
        out.bytes.push_back(w.reg);
        out.bytes.push_back(w.value);
    };
    std::for_each(setup.begin(), setup.end(), put);
    out.loopOffset = out.bytes.size();
    std::size_t at = 0;
    while (at < frames.size()) {
        std::for_each(frames[at].begin(), frames[at].end(), put);
        std::size_t next = at + 1;
        // The cap stops the end byte at 0x80 + 126 = 0xFE, as 0xFF means loop. A frame with writes
        // and 200 idle ones after it end in 0xFE, 0xC9.
        while (next < frames.size() && frames[next].empty() && next - at <= MAX_IDLE_FRAMES)
            ++next;
        out.bytes.push_back(static_cast<uint8_t>(0x80 + (next - at - 1)));
        at = next;
    }
    out.bytes.push_back(0xFF);
    return out;
}

}  // namespace orv::tools::tunes
