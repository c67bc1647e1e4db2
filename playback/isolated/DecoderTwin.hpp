#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "playback/api/AudioDecoderFactory.hpp"
#include "playback/isolated/DecoderMessages.hpp"

namespace orv::playback::isolated {

// One command the program has committed to the helper's decoder: a request and its payload, `times` over (renders
// of one size in a row are kept as one step).
struct DecoderStep {
    messages::Request kind = messages::Request::OPEN;
    std::vector<std::uint8_t> payload;
    std::int64_t times = 1;
    bool operator==(const DecoderStep&) const = default;
};

// Appends `step` to `steps`, folding it into the last step when both are renders of the same size.
void appendStep(std::vector<DecoderStep>& steps, DecoderStep step);

// A second decoder of the helper's file, driven on a thread of its own through every step the program committed
// (its requests, and the chunks rendered ahead that it took), usually a few steps behind. When chunks rendered
// ahead are dropped, the helper goes on with this decoder: the decoders are deterministic, so the same steps from
// the same opening leave it exactly where the program's decoder would stand had nothing been rendered ahead. Its
// results and failures are dropped; only its state counts. (For a decoder that needs no twin to follow it, one is
// made only to replay the committed steps once and hand its decoder over.)
// Thread affinity: the helper's request loop; the twin's own thread is internal.
class DecoderTwin {
  public:
    explicit DecoderTwin(api::AudioDecoderFactory& factory);
    // Stops after the step in hand (a seek of our decoders stops early) and joins the thread.
    ~DecoderTwin();
    DecoderTwin(const DecoderTwin&) = delete;
    DecoderTwin& operator=(const DecoderTwin&) = delete;

    // Drops its decoder and the steps not yet followed, and follows `steps` from the first (an OPEN).
    void follow(const std::vector<DecoderStep>& steps);
    // One more step to follow.
    void push(const DecoderStep& step);
    // True when nothing but at most `chunks` renders is left to follow (an open or a seek may take long).
    bool closeBehind(std::int64_t chunks);
    // Waits until every step is followed and hands its decoder over (null when its opening failed); the twin then
    // holds none until follow().
    std::unique_ptr<api::AudioDecoder> takeDecoder();

    // True on a twin's thread (its decoders' seek stop asks, as decoders opened by one factory share it).
    static bool onTwinThread();
    // On a twin's thread: true once the twin is being discarded, so that a long seek it follows ends at once.
    static bool discarded();

  private:
    void run(std::stop_token stop);
    void apply(const DecoderStep& step);
    // Adds the step to the counts of what is left to follow.
    void count(const DecoderStep& step);

    api::AudioDecoderFactory& factory_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<DecoderStep> steps_;  // guarded by mutex_
    std::int64_t behind_ = 0;        // guarded by mutex_: renders not yet followed, once per chunk
    std::int64_t others_ = 0;        // guarded by mutex_: other steps not yet followed, the one in hand among them
    bool busy_ = false;              // guarded by mutex_: a step is being followed
    std::unique_ptr<api::AudioDecoder> decoder_;  // the twin's thread's while busy_, else guarded by mutex_
    std::vector<std::int16_t> scratch_;           // the twin's thread's
    std::jthread thread_;                         // last: started once everything above exists
};

}  // namespace orv::playback::isolated
