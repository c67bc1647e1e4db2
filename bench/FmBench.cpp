// The FM chips: 60 s of a song on all nine YM2413 channels through the band-limited synthesis (goal: at least 50
// times real time on one core), 60 s of a nine-channel YM2413 VGM file on our VGM player against
// game-music-emu's rendering of an SN76489-only VGM file of the same length (goal: at least 200 times real time),
// and that SN76489-only file on our VGM player against game-music-emu (goal: a ratio of at most 1).
#include <benchmark/benchmark.h>
#include <gme/gme.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "machines/chips/BandLimitedSynth.hpp"
#include "machines/chips/Opll.hpp"
#include "machines/vgm/VgmMachine.hpp"
#include "shared/music/VgmMaker.hpp"

namespace {

using namespace orv::machines::chips;
using namespace orv::machines::driver;
using namespace orv::machines::vgm;
namespace music = orv::shared::music;

constexpr std::int32_t RATE = 48000;
constexpr std::int32_t CHUNK = 1024;
constexpr int SECONDS = 60;
constexpr int NOTES_PER_SECOND = 4;

// The register writes of note `n` on every channel: instrument (n + channel) % 15 + 1, a chord moving up.
std::vector<std::pair<std::uint8_t, std::uint8_t>> chord(int n) {
    std::vector<std::pair<std::uint8_t, std::uint8_t>> writes;
    for (int ch = 0; ch < 9; ++ch) {
        const int fnumber = 172 + ((n * 7 + ch * 29) % 170);
        const auto c = static_cast<std::uint8_t>(ch);
        writes.emplace_back(static_cast<std::uint8_t>(0x20 + c), 0x00);  // key off
        writes.emplace_back(static_cast<std::uint8_t>(0x30 + c), static_cast<std::uint8_t>(((n + ch) % 15 + 1) << 4));
        writes.emplace_back(static_cast<std::uint8_t>(0x10 + c), static_cast<std::uint8_t>(fnumber));
        writes.emplace_back(static_cast<std::uint8_t>(0x20 + c),
                            static_cast<std::uint8_t>(0x10 | (3 + ch % 3) << 1 | fnumber >> 8));
    }
    return writes;
}

void BM_OpllNineChannelSong(benchmark::State& state) {
    std::vector<std::int16_t> mono(CHUNK);
    double seconds = 0;
    for (auto _ : state) {
        Opll opll;
        opll.reset();
        BandLimitedSynth synth(RATE);
        const auto start = std::chrono::steady_clock::now();
        const std::int64_t samplesPerNote = RATE / NOTES_PER_SECOND;
        int note = 0;
        for (std::int64_t done = 0; done < std::int64_t{SECONDS} * RATE; done += CHUNK) {
            synth.begin(CHUNK);
            if (done / samplesPerNote >= note) {
                const std::int64_t clock = synth.clockOfSample(synth.state().samples);
                opll.run(clock, synth);
                for (const auto& [reg, value] : chord(note)) {
                    opll.write(reg, value);
                }
                ++note;
            }
            opll.run(synth.clockOfSample(synth.state().samples + CHUNK), synth);
            synth.finish(mono);
        }
        benchmark::DoNotOptimize(mono.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["times_real_time"] = SECONDS * static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(BM_OpllNineChannelSong)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<std::uint8_t> nineChannelVgm() {
    music::VgmStream stream;
    for (int n = 0; n < SECONDS * NOTES_PER_SECOND; ++n) {
        for (const auto& [reg, value] : chord(n)) {
            stream.commands.insert(stream.commands.end(), {0x51, reg, value});
        }
        const auto wait = static_cast<std::uint16_t>(44100 / NOTES_PER_SECOND);
        stream.commands.insert(stream.commands.end(),
                               {0x61, static_cast<std::uint8_t>(wait), static_cast<std::uint8_t>(wait >> 8)});
    }
    stream.totalSamples = SECONDS * 44100;
    return music::makeVgm({.fmChip = music::VgmFmChip::YM2413}, stream);
}

// 60 s of `ours` on our VGM player and of `theirs` on game-music-emu: our time over theirs (counter `ratioName`) and
// our multiple of real time.
void measureVgmAgainstGme(benchmark::State& state, const std::vector<std::uint8_t>& ours,
                          const std::vector<std::uint8_t>& theirs, const char* ratioName) {
    std::vector<std::int16_t> mono(CHUNK);
    std::vector<std::int16_t> stereo(2 * CHUNK);
    double oursSeconds = 0;
    double gmeSeconds = 0;
    for (auto _ : state) {
        std::unique_ptr<MusicMachine> machine = VgmMachine::opener(ours, RATE);
        machine->reset(0);
        auto start = std::chrono::steady_clock::now();
        for (std::int64_t done = 0; done < std::int64_t{SECONDS} * RATE; done += CHUNK) {
            machine->calculate(mono);
        }
        oursSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        Music_Emu* emu = nullptr;
        gme_open_data(theirs.data(), static_cast<long>(theirs.size()), &emu, RATE);
        gme_start_track(emu, 0);
        start = std::chrono::steady_clock::now();
        for (std::int64_t done = 0; done < std::int64_t{SECONDS} * RATE; done += CHUNK) {
            gme_play(emu, 2 * CHUNK, stereo.data());
        }
        gmeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        gme_delete(emu);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(mono.data());
    state.counters[ratioName] = oursSeconds / gmeSeconds;
    state.counters["times_real_time"] = SECONDS * static_cast<double>(state.iterations()) / oursSeconds;
}

void BM_Ym2413VgmAgainstGmeSn76489Vgm(benchmark::State& state) {
    measureVgmAgainstGme(state, nineChannelVgm(), music::makeVgm({.seconds = SECONDS}), "ratio_to_gme_sn76489");
}
BENCHMARK(BM_Ym2413VgmAgainstGmeSn76489Vgm)->Unit(benchmark::kMillisecond)->UseRealTime();

// The SN76489 path every SGC file takes, driven by a VGM file of three tones and noise changing 16 times a second.
std::vector<std::uint8_t> busySn76489Vgm() {
    music::VgmStream stream;
    for (int n = 0; n < SECONDS * 16; ++n) {
        for (std::uint8_t ch = 0; ch < 3; ++ch) {
            const int period = 120 + (n * 37 + ch * 101) % 700;
            stream.commands.insert(stream.commands.end(),
                                   {0x50, static_cast<std::uint8_t>(0x80 | ch << 5 | (period & 15)), 0x50,
                                    static_cast<std::uint8_t>(period >> 4), 0x50,
                                    static_cast<std::uint8_t>(0x90 | ch << 5 | (n + ch) % 6)});
        }
        stream.commands.insert(stream.commands.end(),
                               {0x50, static_cast<std::uint8_t>(0xE4 | n % 3), 0x50, static_cast<std::uint8_t>(0xF4)});
        const auto wait = static_cast<std::uint16_t>(44100 / 16);
        stream.commands.insert(stream.commands.end(),
                               {0x61, static_cast<std::uint8_t>(wait), static_cast<std::uint8_t>(wait >> 8)});
    }
    stream.totalSamples = SECONDS * 44100;
    return music::makeVgm({}, stream);
}

void BM_Sn76489VgmOursAgainstGme(benchmark::State& state) {
    const std::vector<std::uint8_t> file = busySn76489Vgm();
    measureVgmAgainstGme(state, file, file, "ratio_to_gme");
}
BENCHMARK(BM_Sn76489VgmOursAgainstGme)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
