#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "playback/api/AudioDecoderFactory.hpp"
#include "playback/isolated/HelperProcess.hpp"

namespace orv::playback::isolated {

// How long the helper has for each request before it counts as stuck and is killed.
struct HelperBounds {
    std::chrono::milliseconds render{2000};       // one render (a 20 ms chunk takes well under 1 ms)
    std::chrono::milliseconds call{5000};         // opening, starting a track, a fade, track information
    std::chrono::milliseconds probe{10000};       // describing a whole file
    std::chrono::milliseconds seek{60000};        // a seek while nothing newer waits
    std::chrono::milliseconds superseded{500};    // what is left of an open or a track start once a newer command waits
    std::chrono::milliseconds stoppedSeek{2000};  // a seek told to stop for a newer command
    std::chrono::milliseconds startup{15000};     // a helper's start until it says it is ready (no call's bound)
};

// The decoders of the factory chain, each run in a helper process of its own (`helper`, usually
// helperBesideProgram()), so that a decoder that crashes, hangs or runs wild fails its track with
// "The player for this file stopped working (<reason>)" instead of taking the program down. open() starts one
// helper per decoder, which ends with the decoder; probes share pools of helpers, one per concurrent probe at
// most, reused from file to file and replaced when one fails. GSF songs are probed by helpers of their own, the only
// ones that load the GSF player's library (HelperProcess::Role).
// Thread affinity: any thread; probes may run concurrently, each decoder is driven by one thread.
class IsolatedDecoderFactory final : public api::AudioDecoderFactory {
  public:
    // The most idle probe helpers kept of each role.
    static constexpr std::size_t MAX_IDLE_HELPERS = 8;

    // `newerCommandWaiting` (may be empty) is the decoder thread's rule for long calls: once it answers true a
    // seek is told to stop and an open or track start is given up soon (see HelperBounds).
    explicit IsolatedDecoderFactory(std::filesystem::path helper, std::function<bool()> newerCommandWaiting = {},
                                    HelperBounds bounds = {});
    ~IsolatedDecoderFactory() override;

    // Every file goes to the helper's chain, whose last decoder takes any bytes.
    std::unique_ptr<api::AudioDecoder> open(std::span<const std::uint8_t> bytes, std::int32_t sampleRate) override;
    api::SourceInfo probe(std::span<const std::uint8_t> bytes) override;

    // The idle probe helpers' process ids, of every role or of `role` (tests).
    std::vector<pid_t> idleHelpers();
    std::vector<pid_t> idleHelpers(HelperProcess::Role role);

  private:
    using Helpers = std::vector<std::unique_ptr<HelperProcess>>;

    // An idle helper of `role`, else a new one.
    std::unique_ptr<HelperProcess> takeProbeHelper(HelperProcess::Role role);
    void giveBack(std::unique_ptr<HelperProcess> helper);
    // The idle helpers of `role` (a probe role); the caller holds mutex_.
    Helpers& idleOf(HelperProcess::Role role);

    std::filesystem::path helper_;
    std::function<bool()> newerCommandWaiting_;
    HelperBounds bounds_;
    std::mutex mutex_;
    Helpers idleProbes_;     // guarded by mutex_
    Helpers idleGsfProbes_;  // guarded by mutex_
};

}  // namespace orv::playback::isolated
