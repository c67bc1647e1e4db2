#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "machines/chips/BandLimitedSynth.hpp"
#include "machines/nes/Fds.hpp"

namespace orv::machines::nes {
namespace {

constexpr std::int32_t RATE = 48000;
constexpr std::int32_t SAMPLES = RATE / 10;
constexpr std::int64_t LAST_CYCLE = 178000;  // inside the block of SAMPLES

// A sawtooth with every unit running: the modulation bends the pitch (a table of every step, the counter's reset
// among them), the volume envelope rises and the modulation's falls. The chip runs to each of `stops` in turn, then
// to LAST_CYCLE; the block comes out as samples.
std::vector<std::int16_t> render(const std::vector<std::int64_t>& stops) {
    chips::BandLimitedSynth synth(RATE);
    synth.enableLowPassLane(Fds::LOW_PASS_HZ, Fds::LOW_PASS_MATCH_HZ);
    Fds fds;
    fds.setTime({});
    fds.setScale(8000);
    synth.begin(SAMPLES);
    const auto write = [&](std::uint16_t address, std::uint8_t value) { fds.write(address, value, 0, synth); };
    write(0x4023, 0x02);
    write(0x4089, 0x80);
    for (std::uint8_t i = 0; i < 64; ++i) {
        write(static_cast<std::uint16_t>(0x4040 + i), i);
    }
    write(0x4089, 0x00);
    write(0x4080, 0x42);  // volume envelope up, period 3
    write(0x4084, 0xA0);  // modulation gain 32, then its envelope down, period 4
    write(0x4084, 0x03);
    write(0x4087, 0x80);
    for (std::uint8_t i = 0; i < 32; ++i) {
        write(0x4088, static_cast<std::uint8_t>(i % 8));
    }
    write(0x4086, 0x40);
    write(0x4087, 0x00);  // modulation pitch 64
    write(0x4082, 0x00);
    write(0x4083, 0x04);  // pitch 1024
    for (const std::int64_t stop : stops) {
        fds.run(stop, synth);
    }
    fds.run(LAST_CYCLE, synth);
    std::vector<std::int16_t> out(SAMPLES);
    synth.finish(out);
    return out;
}

// The chip's events (wave and modulation steps, envelope ticks) fall between the calls that
// run it and now and then exactly on one: however its time is cut, it places the same steps.
TEST(FdsTest, ARunCutAtAnyCyclesPlacesTheSameStepsAsOneRun) {
    const std::vector<std::int16_t> straight = render({});
    EXPECT_GT(*std::max_element(straight.begin(), straight.end()), 1000);
    struct Case {
        const char* name;
        std::int64_t (*next)(std::int64_t);
    };
    for (const Case& c :
         {Case{"every cycle to 2000, then every 48", [](std::int64_t t) { return t + (t < 2000 ? 1 : 48); }},
          Case{"uneven cuts of 1 to 997 cycles", [](std::int64_t t) { return t + 1 + (t * 7919 + 13) % 997; }},
          Case{"every 64", [](std::int64_t t) { return t + 64; }}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::int64_t> stops;
        for (std::int64_t t = c.next(0); t < LAST_CYCLE; t = c.next(t)) {
            stops.push_back(t);
        }
        EXPECT_EQ(render(stops), straight);
    }
}

}  // namespace
}  // namespace orv::machines::nes
