#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "machines/chips/BandLimitedSynth.hpp"

namespace orv::machines::chips {
namespace {

// FNV-1a over the samples' bytes (little-endian) and the carried state, so that a block's tail and levels are pinned
// with the samples.
class Fnv {
  public:
    void add(std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            hash_ = (hash_ ^ ((value >> (8 * i)) & 0xFF)) * 1099511628211ULL;
        }
    }
    std::uint64_t value() const { return hash_; }

  private:
    std::uint64_t hash_ = 14695981039346656037ULL;
};

struct Made {
    const char* name;
    std::int32_t rate;
    int bassHz;
    std::int32_t level;
    bool lane;
    std::int32_t amplitude;  // the largest level the made signal reaches; past 29,204 the limiter bends it
    std::uint64_t checksum;
};

// Three seconds of made steps through the synthesis: full and short steps (and low-passed ones with the lane) at
// pseudo-random clocks and heights, a few at once and a few before the block, in blocks of changing length (odd
// ones among them), so that every path of the read-out meets them.
std::uint64_t render(const Made& setup) {
    BandLimitedSynth synth(setup.rate, setup.bassHz, setup.level);
    if (setup.lane) {
        synth.enableLowPassLane(2000, 3500);
    }
    std::uint64_t random = 0x9E3779B97F4A7C15ULL;
    const auto next = [&random](std::uint64_t bound) {
        random = random * 6364136223846793005ULL + 1442695040888963407ULL;
        return (random >> 33) % bound;
    };
    std::int32_t main = 0;
    std::int32_t short_ = 0;
    std::int32_t low = 0;
    Fnv fnv;
    std::int64_t clock = 0;
    const std::int64_t end = 3 * BandLimitedSynth::CLOCK_HZ;
    while (synth.state().samples < 3 * setup.rate) {
        const auto count = static_cast<std::int32_t>(1 + next(1500));
        synth.begin(count);
        BandLimitedSynth::Steps steps = synth.steps();
        const std::int64_t last = synth.clockOfSample(synth.state().samples + count);
        for (; clock < last && clock < end; clock += static_cast<std::int64_t>(1 + next(400))) {
            const auto target = [&](std::int32_t amplitude) {
                return static_cast<std::int32_t>(next(2 * static_cast<std::uint64_t>(amplitude) + 1)) - amplitude;
            };
            switch (next(4)) {
                case 0: {
                    const std::int32_t to = target(setup.amplitude / 2);
                    steps.add(clock, to - main);
                    main = to;
                    break;
                }
                case 1: {
                    const std::int32_t to = target(setup.amplitude / 2);
                    steps.addShort(clock, to - short_);
                    short_ = to;
                    break;
                }
                case 2:
                    if (setup.lane) {
                        const std::int32_t to = target(setup.amplitude / 2);
                        steps.addLowPassed(clock, to - low);
                        low = to;
                    }
                    break;
                default: {
                    // A step given with a clock before the block (it lands on the block's first sample).
                    const std::int32_t to = target(setup.amplitude / 2);
                    synth.addDelta(std::max<std::int64_t>(0, clock - static_cast<std::int64_t>(next(3000))), to - main);
                    main = to;
                }
            }
        }
        std::vector<std::int16_t> out(static_cast<std::size_t>(count));
        synth.finish(out);
        for (const std::int16_t sample : out) {
            fnv.add(static_cast<std::uint16_t>(sample), 2);
        }
    }
    const SynthState& state = synth.state();
    for (const std::int64_t t : state.tail) {
        fnv.add(static_cast<std::uint64_t>(t), 8);
    }
    for (const std::int64_t t : state.laneTail) {
        fnv.add(static_cast<std::uint64_t>(t), 8);
    }
    for (const std::int64_t v : {state.level, state.dc, state.samples, state.laneLevel, state.laneFiltered}) {
        fnv.add(static_cast<std::uint64_t>(v), 8);
    }
    return fnv.value();
}

// The synthesis every machine writes into gives the samples and carried state it gave before its speed work, at
// each high-pass it takes, with and without the low-passed lane, at and off unity level, within the limiter's knee
// and past it.
TEST(BandLimitedSynthTest, GivesTheSamplesItGaveBefore) {
    const std::vector<Made> setups{
        {"48 kHz", 48000, 0, GAIN_UNITY, false, 20000, 13174817531773067178ULL},
        {"44.1 kHz, MSX bass", 44100, BandLimitedSynth::MSX_BASS_HZ, GAIN_UNITY, false, 20000, 17405466113373604677ULL},
        {"32 kHz, quieter", 32000, 0, 2900, false, 30000, 17337421533345110980ULL},
        {"96 kHz, louder, limited", 96000, 0, 6100, false, 40000, 9803348122257985047ULL},
        {"8 kHz, lane", 8000, 0, GAIN_UNITY, true, 16000, 3590897487075390195ULL},
        {"48 kHz, lane, limited", 48000, BandLimitedSynth::MSX_BASS_HZ, 5000, true, 30000, 15615427291499703553ULL},
        {"22.05 kHz, bass 500 Hz", 22050, 500, GAIN_UNITY, false, 20000, 15758725028094415940ULL},
    };
    for (const Made& setup : setups) {
        SCOPED_TRACE(setup.name);
        EXPECT_EQ(render(setup), setup.checksum);
    }
}

// Settling takes the steps given so far as long past, their tails still to come among them: the synthesis gives 0 until
// the next step, and from there exactly the samples of one that never had them, with and without the low-passed lane,
// at each high-pass.
TEST(BandLimitedSynthTest, ASettledSynthesisIsSilentAndThenGivesTheSamplesOfOneThatNeverHadItsSteps) {
    struct Setup {
        const char* name;
        std::int32_t rate;
        int bassHz;
        bool lane;
    };
    constexpr std::int32_t COUNT = 480;
    for (const Setup& setup :
         {Setup{"48 kHz, the NES's bass", 48000, 37, false}, Setup{"48 kHz, the NES's bass, lane", 48000, 37, true},
          Setup{"44.1 kHz, lane", 44100, 0, true}}) {
        SCOPED_TRACE(setup.name);
        BandLimitedSynth settled(setup.rate, setup.bassHz, 3330);
        BandLimitedSynth fresh(setup.rate, setup.bassHz, 3330);
        if (setup.lane) {
            settled.enableLowPassLane(2000, 3500);
            fresh.enableLowPassLane(2000, 3500);
        }
        // A block whose last steps reach into the next, given to one of the two only.
        std::vector<std::int16_t> out(COUNT);
        const std::int64_t end = settled.clockOfSample(COUNT);
        settled.begin(COUNT);
        settled.addDelta(end - 40, 20001);
        settled.addShortDelta(end - 7, -7003);
        if (setup.lane) {
            settled.steps().addLowPassed(end - 3, 12005);
        }
        settled.finish(out);
        fresh.begin(COUNT);
        fresh.finish(out);
        settled.settle();
        // Then a block of no steps, and one of the same steps to both.
        const auto next = [&](BandLimitedSynth& synth, bool steps) {
            const std::int64_t first = synth.clockOfSample(synth.state().samples);
            synth.begin(COUNT);
            if (steps) {
                synth.addDelta(first + 1000, 9000);
                synth.addShortDelta(first + 2345, -4000);
                if (setup.lane) {
                    synth.steps().addLowPassed(first + 3000, 6000);
                }
            }
            std::vector<std::int16_t> samples(COUNT);
            synth.finish(samples);
            return samples;
        };
        EXPECT_EQ(next(settled, false), std::vector<std::int16_t>(COUNT, 0));
        next(fresh, false);
        const std::vector<std::int16_t> stepped = next(settled, true);
        EXPECT_EQ(stepped, next(fresh, true));
        EXPECT_GT(*std::max_element(stepped.begin(), stepped.end()), 3000);
    }
}

}  // namespace
}  // namespace orv::machines::chips
