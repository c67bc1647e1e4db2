#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "playback/api/AudioDecoder.hpp"
#include "playback/isolated/HelperProcess.hpp"
#include "playback/isolated/IsolatedDecoderFactory.hpp"

namespace orv::playback::isolated {

// A decoder that runs in its helper process: every call is one request and its reply. The position and the end
// flag come with every reply and are answered here. A render lets the helper render up to AHEAD more chunks of its
// size before they are asked for, so that renders in a row mostly find their chunk already in the shared ring
// (taken with no system call); any other call (or a render of another size) drops what was rendered ahead, and the
// helper answers it as if nothing had been. Once the helper fails, every call but close() throws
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
    // How many renders were answered by chunks rendered ahead (tests and diagnostics).
    std::int64_t chunksTakenAhead() const { return chunksTakenAhead_; }
    // How many chunks rendered ahead were dropped by a request (tests and diagnostics).
    std::int64_t chunksDropped() const { return chunksDropped_; }
    // Tests: returns once the helper has published the next frame of the run of chunks rendered ahead (a chunk, or
    // the run's end), so that a call other than a render of the run's size drops that chunk; at once when no run
    // is open. Throws as a render does when the helper fails meanwhile.
    void awaitAhead();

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
    // A request (ending the run of chunks rendered ahead, see ending()) and its reply of kind `expected`; the
    // run's frames left in the ring are dropped once the reply has come.
    HelperProcess::Reply ask(const std::vector<std::uint8_t>& frame, const Wait& wait, messages::Reply expected);
    // `wait` with at least a seek's time while a run is open: a request other than a start or a seek that drops
    // chunks rendered ahead may find the helper replaying its decoder to where we stand (DecoderService).
    Wait mayReplay(Wait wait) const;
    // Skips the ring's frames up to and including the run's end.
    void dropRun();
    // The run's next frame from the ring into reply_, sleeping until the helper wakes us when it is not there.
    void nextAhead();
    // Returns once `took()` (a look at the ring) is true, sleeping until the helper wakes us while it is false.
    void awaitRing(const std::function<bool()>& took);
    // The payload of the SAMPLES reply to one render of `count` samples: the next chunk rendered ahead, or a
    // request's (held in reply_ until the next render).
    std::span<const std::uint8_t> renderChunk(std::int32_t count);
    // A request's frame, preceded by the word of the chunks taken that the helper has not been told of; the run of
    // chunks rendered ahead ends with it.
    std::vector<std::uint8_t> ending(const std::vector<std::uint8_t>& frame);

    // The chunks a render allows ahead, and how many are taken before the helper is told (and allowed as many
    // more): 640 ms of sound at 20 ms a chunk, told every 320 ms, so that a helper woken by the word has 320 ms of
    // chunks to spare while it wakes, and wakes about three times a second (each wake-up costs the machine more
    // than rendering a chunk of most files).
    static constexpr std::int32_t AHEAD = 32;
    static constexpr std::int32_t TELL_TAKEN_EVERY = 16;
    // How long a chunk rendered ahead that has not come yet is looked for before sleeping until it comes.
    static constexpr std::chrono::microseconds AHEAD_SPIN{50};

    std::unique_ptr<HelperProcess> helper_;
    HelperBounds bounds_;
    std::string outOfRangePattern_;
    std::int64_t positionMs_ = 0;
    bool ended_ = false;
    std::int32_t aheadCount_ = 0;   // the sample count of the run's chunks
    std::int32_t aheadFrames_ = 0;  // frames of the run the helper may still send (chunks, or its end)
    std::int32_t taken_ = 0;        // chunks taken that the helper has not been told of
    bool runOpen_ = false;          // the helper's run has not ended for us yet (its DECLINED not taken)
    std::int64_t chunksTakenAhead_ = 0;
    std::int64_t chunksDropped_ = 0;
    HelperProcess::Reply reply_;  // the last render's frame, its storage used again for the next
};

}  // namespace orv::playback::isolated
