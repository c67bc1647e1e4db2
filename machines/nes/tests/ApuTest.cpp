#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "machines/chips/BandLimitedSynth.hpp"
#include "machines/nes/Apu.hpp"

namespace orv::machines::nes {
namespace {

class NoMemory final : public DmcMemory {
  public:
    std::uint8_t read(std::uint16_t /*address*/) override { return 0; }
};

// A DMC that plays nothing still counts: its timer reloads at each expiry and each expiry takes a bit of its 8.
// Run over spans of every size (the longer ones jump), with the rate changed between them (the running count keeps
// its length, the next takes the new period), it holds the same counts as a count of every cycle.
TEST(ApuTest, ASilentDmcsTimerAndBitCounterCountAsEveryCycleWould) {
    struct Model {
        std::int32_t timer = 428;
        int bits = 8;
        std::int32_t period = 428;
        void run(std::int64_t cycles) {
            for (std::int64_t c = 0; c < cycles; ++c) {
                if (--timer == 0) {
                    timer = period;
                    bits = bits == 1 ? 8 : bits - 1;
                }
            }
        }
    };
    struct Span {
        std::int64_t cycles;
        int rate;  // $4010 after the span (-1: none)
        std::int32_t period;
    };
    const std::vector<Span> spans{{1, -1, 0},       {2, -1, 0},       {7, -1, 0},      {53, 15, 54},
                                  {428, -1, 0},     {429, -1, 0},     {1000, 9, 160},  {3421, -1, 0},
                                  {100000, 0, 428}, {250000, 15, 54}, {777777, -1, 0}, {1, -1, 0}};
    NoMemory memory;
    Apu apu(memory);
    apu.setTime({});
    apu.setScale(60000);
    apu.reset();
    chips::BandLimitedSynth synth(48000);
    synth.begin(48000);
    Model model;
    std::int64_t cycle = 0;
    for (const Span& span : spans) {
        cycle += span.cycles;
        apu.run(cycle, synth);
        model.run(span.cycles);
        if (span.rate >= 0) {
            apu.write(0x4010, static_cast<std::uint8_t>(span.rate), cycle, synth);
            model.period = span.period;
        }
        SCOPED_TRACE(cycle);
        const NesDmc& dmc = apu.state().dmc;
        EXPECT_EQ(dmc.silence, 1);
        EXPECT_EQ(dmc.timer, model.timer);
        EXPECT_EQ(dmc.bitsLeft, model.bits);
    }
    std::vector<std::int16_t> out(48000);
    synth.finish(out);
}

}  // namespace
}  // namespace orv::machines::nes
