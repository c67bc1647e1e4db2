#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "playback/api/AudioDecoder.hpp"
#include "playback/isolated/HelperProcess.hpp"
#include "playback/isolated/IsolatedDecoderFactory.hpp"

namespace orv::playback::isolated {

// A decoder that runs in its helper process: every call is one request and its reply. The position and the end
// flag come with every reply and are answered here. Once the helper fails, every call but close() throws
// AudioDecodeException "The player for this file stopped working (<reason>)".
// Thread affinity: one thread at a time, like every decoder.
class IsolatedDecoder final : public api::AudioDecoder {
  public:
    // Sends the file to `helper` and opens it there; throws AudioDecodeException with the decoder's sentence or
    // the helper's failure.
    static std::unique_ptr<IsolatedDecoder> open(std::unique_ptr<HelperProcess> helper, const HelperBounds& bounds,
                                                 std::span<const std::uint8_t> bytes, std::int32_t sampleRate);

    // The helper's process id (tests and diagnostics).
    pid_t helperPid() const { return helper_->pid(); }

  private:
    IsolatedDecoder(std::unique_ptr<HelperProcess> helper, const HelperBounds& bounds, std::int32_t sampleRate,
                    std::int32_t trackCount, std::int64_t positionMs, bool ended);

    // The helper's decoder's own sentence, told when the file was opened.
    std::string outOfRange(std::int32_t track) const override;
    std::int64_t positionMsOf() const override { return positionMs_; }
    bool trackEndedOf() const override { return ended_; }
    void closePlayer() override;
    void renderInto(std::span<std::int16_t> samples) override;
    void seekToMs(std::int64_t positionMs) override;
    void setFadeMs(std::int64_t startMs, std::int64_t lengthMs) override;
    void startTrackAt(std::int32_t track) override;
    api::DecoderTrackInfo trackInfoOf(std::int32_t track) override;
    // Applies a STATE reply (or the state at the head of a SAMPLES reply).
    void takeState(messages::Reader& in);
    void exchangeState(const std::vector<std::uint8_t>& frame, const Wait& wait);

    std::unique_ptr<HelperProcess> helper_;
    HelperBounds bounds_;
    std::string outOfRangePattern_;
    std::int64_t positionMs_ = 0;
    bool ended_ = false;
};

}  // namespace orv::playback::isolated
