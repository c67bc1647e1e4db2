#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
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
// most, reused from file to file and replaced when one fails, and ended once idle for a while (a library scan's
// burst of probes over, they cost their memory for nothing). GSF songs are probed by helpers of their own, the only
// ones that load the GSF player's library (HelperProcess::Role).
// Thread affinity: any thread; probes may run concurrently, each decoder is driven by one thread. A thread of the
// factory's own ends the helpers idle too long.
class IsolatedDecoderFactory final : public api::AudioDecoderFactory {
  public:
    // The most idle probe helpers kept of each role.
    static constexpr std::size_t MAX_IDLE_HELPERS = 8;
    // How long an idle probe helper is kept after its last probe.
    static constexpr std::chrono::milliseconds IDLE_LIFE{30'000};

    // `newerCommandWaiting` (may be empty) is the decoder thread's rule for long calls: once it answers true a
    // seek is told to stop and an open or track start is given up soon (see HelperBounds). `idleLife`: how long an
    // idle probe helper is kept.
    explicit IsolatedDecoderFactory(std::filesystem::path helper, std::function<bool()> newerCommandWaiting = {},
                                    HelperBounds bounds = {}, std::chrono::milliseconds idleLife = IDLE_LIFE);
    ~IsolatedDecoderFactory() override;
    IsolatedDecoderFactory(const IsolatedDecoderFactory&) = delete;
    IsolatedDecoderFactory& operator=(const IsolatedDecoderFactory&) = delete;

    // Every file goes to the helper's chain, whose last decoder takes any bytes.
    std::unique_ptr<api::AudioDecoder> open(std::span<const std::uint8_t> bytes, std::int32_t sampleRate) override;
    api::SourceInfo probe(std::span<const std::uint8_t> bytes) override;

    // The idle probe helpers' process ids, of every role or of `role` (tests).
    std::vector<pid_t> idleHelpers();
    std::vector<pid_t> idleHelpers(HelperProcess::Role role);

  private:
    // An idle helper and when it was given back.
    struct Idle {
        std::unique_ptr<HelperProcess> helper;
        std::chrono::steady_clock::time_point since;
    };
    using Helpers = std::vector<Idle>;

    // An idle helper of `role`, else a new one.
    std::unique_ptr<HelperProcess> takeProbeHelper(HelperProcess::Role role);
    void giveBack(std::unique_ptr<HelperProcess> helper);
    // The idle helpers of `role` (a probe role); the caller holds mutex_.
    Helpers& idleOf(HelperProcess::Role role);
    // The reaper thread's loop: ends each idle helper once it has been idle for idleLife_.
    void endIdleHelpers();

    std::filesystem::path helper_;
    std::function<bool()> newerCommandWaiting_;
    HelperBounds bounds_;
    std::chrono::milliseconds idleLife_;
    std::mutex mutex_;
    std::condition_variable idleChanged_;  // a helper given back, or the factory ending
    Helpers idleProbes_;                   // guarded by mutex_
    Helpers idleGsfProbes_;                // guarded by mutex_
    bool ending_ = false;                  // guarded by mutex_
    std::thread reaper_;                   // last: started once the rest is there
};

}  // namespace orv::playback::isolated
