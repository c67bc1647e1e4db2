// The NES machine: 60 s of an NSF whose play routine keeps every APU channel busy (periods, the noise and a looped
// DMC sample rewritten each frame), on our machine and on game-music-emu (their ratio is the figure); the same with
// the Disk System's wave playing too (game-music-emu plays that file without it, as it does every FDS file); 60 s of
// an NSF whose play routine never returns but spins in RAM, timing its APU writes with delay loops, so that the 6502
// runs every cycle; a seek to 5:00 through the native player from the start; and 60 s of real files, on the machine
// alone and through the program's decoder chain as its pump plays them.
#include <gme/gme.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "machines/nes/NesMusicMachine.hpp"
#include "playback/api/AudioDecoder.hpp"
#include "playback/decoders/DecoderChain.hpp"
#include "playback/linux/DecoderPump.hpp"
#include "playback/linux/LinuxAudioEngine.hpp"
#include "playback/native/AudioRing.hpp"
#include "playback/native/KssPlayer.hpp"
#include "shared/music/NsfMaker.hpp"

namespace {

using namespace orv::machines;
namespace music = orv::shared::music;

constexpr std::int32_t RATE = 48000;
constexpr std::int32_t CHUNK = 1024;
constexpr int SECONDS = 60;

// init: every APU channel on, an FDS square when `fds`; play: a frame counter in $00 drives the pulses' and the
// triangle's periods and the noise's, and restarts the DMC's looped sample every 64 frames.
std::vector<std::uint8_t> busyNsf(bool fds) {
    std::vector<std::uint8_t> init{
        0xA9, 0x1F, 0x8D, 0x15, 0x40,  // LDA #$1F, STA $4015
        0xA9, 0xBF, 0x8D, 0x00, 0x40,  // pulse 1: duty 50 %, constant volume 15
        0xA9, 0x7A, 0x8D, 0x04, 0x40,  // pulse 2: duty 25 %, volume 10
        0xA9, 0xFF, 0x8D, 0x08, 0x40,  // triangle: linear counter held
        0xA9, 0x36, 0x8D, 0x0C, 0x40,  // noise: volume 6
        0xA9, 0x4C, 0x8D, 0x10, 0x40,  // DMC: loop, rate 12
        0xA9, 0x04, 0x8D, 0x13, 0x40,  // 65 bytes
    };
    if (fds) {
        const std::vector<std::uint8_t> wave{
            0xA9, 0x80, 0x8D, 0x89, 0x40,  // wave writes on
            0xA2, 0x3F,                    // LDX #63
            0x8A, 0x9D, 0x40, 0x40,        // loop: TXA, STA $4040,X (a sawtooth)
            0xCA, 0x10, 0xF9,              // DEX, BPL loop
            0xA9, 0x00, 0x8D, 0x89, 0x40,  // wave writes off, master volume 2/2
            0xA9, 0xA0, 0x8D, 0x80, 0x40,  // gain 32
            0xA9, 0x80, 0x8D, 0x87, 0x40,  // modulation off
            0xA9, 0x02, 0x8D, 0x83, 0x40,  // pitch high
        };
        init.insert(init.end(), wave.begin(), wave.end());
    }
    init.push_back(0x60);  // RTS
    std::vector<std::uint8_t> play{
        0xE6, 0x00,                                // INC $00
        0xA5, 0x00, 0x8D, 0x02, 0x40,              // pulse 1 period low
        0x49, 0x55, 0x8D, 0x06, 0x40,              // pulse 2 period low
        0xA9, 0x01, 0x8D, 0x07, 0x40,              // pulse 2 period high
        0xA5, 0x00, 0x4A, 0x8D, 0x0A, 0x40,        // triangle period low
        0xA9, 0x00, 0x8D, 0x0B, 0x40,              // triangle period high
        0xA5, 0x00, 0x29, 0x0F, 0x8D, 0x0E, 0x40,  // noise period
        0xA9, 0x08, 0x8D, 0x0F, 0x40,              // noise length
        0xA5, 0x00, 0x29, 0x3F, 0xD0, 0x05,        // every 64 frames:
        0xA9, 0x1F, 0x8D, 0x15, 0x40,              // the DMC sample again
    };
    if (fds) {
        const std::vector<std::uint8_t> pitch{0xA5, 0x00, 0x8D, 0x82, 0x40};  // FDS pitch low
        play.insert(play.end(), pitch.begin(), pitch.end());
    }
    play.push_back(0x60);
    std::vector<std::uint8_t> code = init;
    const auto playAddress = static_cast<std::uint16_t>(0x8000 + code.size());
    code.insert(code.end(), play.begin(), play.end());
    code.resize(0x4000, 0);
    for (int i = 0; i < 65; ++i) {
        code.push_back(static_cast<std::uint8_t>(0x93 + 0x31 * i));  // the DMC sample at $C000
    }
    return music::makeNsf({.expansionFlags = static_cast<std::uint8_t>(fds ? 0x04 : 0x00)},
                          music::NsfProgram{.code = code, .playAddress = playAddress});
}

// init: the pulses, the triangle and the noise on, and a copy of the loop below to $0300; play: JMP $0300, never to
// return. The loop sets the channels' periods from a counter in $00, then waits about 23,000 cycles in a delay
// subroutine called 24 times, as drivers that keep their own time do. With `vrc7`, the VRC7's channel 0 plays a
// pseudo-square of the user instrument (the modulator at twice the carrier's pitch) keyed on and off every 64
// rounds of the loop (0.84 s), its release silent well before the next note, as in the VRC7's level probe.
std::vector<std::uint8_t> spinningNsf(bool vrc7 = false) {
    std::vector<std::uint8_t> loop{
        0xE6, 0x00,              // $0300: INC $00
        0xA5, 0x00,              // LDA $00
        0x8D, 0x02, 0x40,        // pulse 1 period low
        0x49, 0x55,              // EOR #$55
        0x8D, 0x06, 0x40,        // pulse 2 period low
        0x4A, 0x8D, 0x0A, 0x40,  // LSR A, triangle period low
        0x29, 0x0F,              // AND #$0F
        0x8D, 0x0E, 0x40,        // noise period
    };
    if (vrc7) {
        loop.insert(loop.end(),
                    {
                        0xA9, 0x20, 0x8D, 0x10, 0x90,  // select channel 0's key, block and pitch
                        0xA5, 0x00, 0x29, 0x40,        // LDA $00, AND #$40
                        0x4A, 0x4A, 0x09, 0x09,        // LSR A, LSR A: the key bit; ORA #$09: block 4, pitch 0x1xx
                        0x8D, 0x30, 0x90,              // STA $9030
                    });
    }
    const auto delay = static_cast<std::uint16_t>(0x0300 + loop.size() + 11);
    const auto call = static_cast<std::uint16_t>(0x0300 + loop.size() + 2);
    loop.insert(loop.end(), {
                                0xA2, 0x18,                                                // LDX #24
                                0x20, static_cast<std::uint8_t>(delay), 0x03,              // call: JSR delay
                                0xCA, 0xD0, static_cast<std::uint8_t>(call - (call + 6)),  // DEX, BNE call
                                0x4C, 0x00, 0x03,                                          // JMP $0300
                                0xA0, 0xC0,                                                // delay: LDY #192
                                0x88, 0xD0, 0xFD,                                          // DEY, BNE
                                0x60,                                                      // RTS
                            });
    const auto last = static_cast<std::uint8_t>(loop.size() - 1);
    std::vector<std::uint8_t> code{
        0xA9, 0x0F, 0x8D, 0x15, 0x40,  // LDA #$0F, STA $4015
        0xA9, 0xBF, 0x8D, 0x00, 0x40,  // pulse 1: duty 50 %, constant volume 15
        0xA9, 0x7A, 0x8D, 0x04, 0x40,  // pulse 2: duty 25 %, volume 10
        0xA9, 0xFF, 0x8D, 0x08, 0x40,  // triangle: linear counter held
        0xA9, 0x0B, 0x8D, 0x0B, 0x40,  // triangle period high
        0xA9, 0x36, 0x8D, 0x0C, 0x40,  // noise: volume 6
        0xA9, 0x08, 0x8D, 0x0F, 0x40,  // noise length
    };
    if (vrc7) {
        // The user instrument: both operators sustained at full level, attack 15, release 7; the modulator at twice
        // the carrier's pitch and a quarter of its amplitude. Channel 0: that instrument at volume 0, pitch 0x120.
        const std::vector<std::pair<std::uint8_t, std::uint8_t>> registers{
            {0x00, 0x22}, {0x01, 0x21}, {0x02, 0x10}, {0x03, 0x00}, {0x04, 0xF0},
            {0x05, 0xF0}, {0x06, 0x07}, {0x07, 0x07}, {0x10, 0x20}, {0x30, 0x00},
        };
        for (const auto& [reg, value] : registers) {
            code.insert(code.end(), {0xA9, reg, 0x8D, 0x10, 0x90, 0xA9, value, 0x8D, 0x30, 0x90});
        }
    }
    const std::size_t copyAt = code.size();
    code.insert(code.end(), {
                                0xA2, last,        // LDX #last
                                0xBD, 0x00, 0x00,  // copy: LDA loop,X (its address set below)
                                0x9D, 0x00, 0x03,  // STA $0300,X
                                0xCA, 0x10, 0xF7,  // DEX, BPL copy
                                0x60,              // RTS
                            });
    const auto playAddress = static_cast<std::uint16_t>(0x8000 + code.size());
    const auto loopAddress = static_cast<std::uint16_t>(playAddress + 3);
    code[copyAt + 3] = static_cast<std::uint8_t>(loopAddress);
    code[copyAt + 4] = static_cast<std::uint8_t>(loopAddress >> 8);
    code.insert(code.end(), {0x4C, 0x00, 0x03});  // play: JMP $0300
    code.insert(code.end(), loop.begin(), loop.end());
    return music::makeNsf({.expansionFlags = static_cast<std::uint8_t>(vrc7 ? 0x02 : 0x00)},
                          music::NsfProgram{.code = code, .playAddress = playAddress});
}

double oursSeconds(const std::vector<std::uint8_t>& file, std::int32_t track) {
    std::unique_ptr<driver::MusicMachine> machine = nes::NesMusicMachine::opener(file, RATE);
    std::vector<std::int16_t> mono(CHUNK);
    machine->reset(track);
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t done = 0; done < std::int64_t{SECONDS} * RATE; done += CHUNK) {
        machine->calculate(mono);
    }
    benchmark::DoNotOptimize(mono.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double gmeSeconds(const std::vector<std::uint8_t>& file, std::int32_t track) {
    Music_Emu* emu = nullptr;
    gme_open_data(file.data(), static_cast<long>(file.size()), &emu, RATE);
    gme_start_track(emu, track);
    std::vector<short> stereo(2 * CHUNK);
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t done = 0; done < std::int64_t{SECONDS} * RATE; done += CHUNK) {
        gme_play(emu, 2 * CHUNK, stereo.data());
    }
    benchmark::DoNotOptimize(stereo.data());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    gme_delete(emu);
    return seconds;
}

// Ours plays `file`, game-music-emu `theirs` (the same file unless it is given), track `track` of each.
void measure(benchmark::State& state, const std::vector<std::uint8_t>& file, const char* ratioName,
             std::int32_t track = 0, const std::vector<std::uint8_t>& theirs = {}) {
    double ours = 0;
    double gme = 0;
    for (auto _ : state) {
        ours += oursSeconds(file, track);
        state.PauseTiming();
        gme += gmeSeconds(theirs.empty() ? file : theirs, track);
        state.ResumeTiming();
    }
    state.counters[ratioName] = ours / gme;
    state.counters["times_real_time"] = SECONDS * static_cast<double>(state.iterations()) / ours;
}

void BM_NsfBusyApuOursAgainstGme(benchmark::State& state) {
    measure(state, busyNsf(false), "ratio_to_gme");
}
BENCHMARK(BM_NsfBusyApuOursAgainstGme)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NsfBusyApuAndFdsOursAgainstGme(benchmark::State& state) {
    measure(state, busyNsf(true), "ratio_to_gme");
}
BENCHMARK(BM_NsfBusyApuAndFdsOursAgainstGme)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NsfSpinningPlayOursAgainstGme(benchmark::State& state) {
    measure(state, spinningNsf(), "ratio");
}
BENCHMARK(BM_NsfSpinningPlayOursAgainstGme)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the VRC7's FM playing its note half the time (game-music-emu plays the file's APU alone).
void BM_NsfVrc7OursAgainstGme(benchmark::State& state) {
    measure(state, spinningNsf(true), "ratio");
}
BENCHMARK(BM_NsfVrc7OursAgainstGme)->Unit(benchmark::kMillisecond)->UseRealTime();

// A fresh player each time (opened outside the measure): 300 s emulated, saved states taken on the way.
void BM_NsfSeekToFiveMinutesFromStart(benchmark::State& state) {
    const std::vector<std::uint8_t> file = busyNsf(true);
    for (auto _ : state) {
        state.PauseTiming();
        orv::playback::native::KssPlayerPtr player = orv::playback::native::machine_open(
            nes::NesMusicMachine::opener, file.data(), file.size(), RATE, "unreadable", nullptr, 0);
        orv::playback::native::kss_start(player.get(), 0);
        state.ResumeTiming();
        orv::playback::native::kss_seek(player.get(), 300000);
    }
}
BENCHMARK(BM_NsfSeekToFiveMinutesFromStart)->Unit(benchmark::kMillisecond)->UseRealTime();

// Real files: the expansion probes (game-music-emu plays their APU part alone) and three songs of a real APU-only
// homebrew, ours in a copy whose header names the MMC5, bare game-music-emu's the file as it is.
std::vector<std::uint8_t> realFile(const std::string& path) {
    std::ifstream in(std::string(ORV_SOURCE_DIR) + "/machines/fixtures/real-music/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 60 s of `file` as the program plays it: opened through the decoder chain at the pump's rate, then rendered a
// pump's chunk at a time into the room of an audio ring of the engine's size, which is emptied after each chunk.
// CPU from the open to the last sample.
double chainSeconds(const std::vector<std::uint8_t>& file, std::int32_t track) {
    namespace linux = orv::playback::linux;
    namespace native = orv::playback::native;
    constexpr std::int32_t rate = linux::DecoderPump::SAMPLE_RATE;
    constexpr std::int32_t chunk = rate / 50;
    const auto chain = orv::playback::decoders::makeDecoderChain();
    const std::unique_ptr<native::AudioRing> ring = native::zv_ring_create(linux::LinuxAudioEngine::RING_FRAMES);
    std::vector<std::int16_t> wrapped(2 * chunk);
    const auto start = std::chrono::steady_clock::now();
    const std::unique_ptr<orv::playback::api::AudioDecoder> decoder = chain->open(file, rate);
    decoder->startTrack(track);
    for (std::int64_t done = 0; done < std::int64_t{SECONDS} * rate; done += chunk) {
        const native::RingSpans room = native::zv_ring_write_spans(ring.get(), chunk);
        if (room.second.empty()) {
            decoder->render(room.first, static_cast<std::int32_t>(room.first.size()));
        } else {
            decoder->render(wrapped, static_cast<std::int32_t>(wrapped.size()));
            std::copy_n(wrapped.begin(), room.first.size(), room.first.begin());
            std::copy_n(wrapped.begin() + static_cast<std::ptrdiff_t>(room.first.size()), room.second.size(),
                        room.second.begin());
        }
        native::zv_ring_commit(ring.get(), room.frames());
        native::zv_ring_flush(ring.get());
    }
    benchmark::DoNotOptimize(ring->samples.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The machine alone against bare game-music-emu (`ratio`), then both through the chain, each on its file
// (`ratio_chain`), the four runs taken in turn.
void BM_NsfRealFilesOursAgainstGme(benchmark::State& state, const char* path, std::int32_t track) {
    const std::vector<std::uint8_t> file = realFile(path);
    if (file.size() <= 0x80) {
        state.SkipWithError("the real file is missing");
        return;
    }
    // Ours plays a file that names a chip, game-music-emu one that names none (the chain's choice); game-music-emu
    // plays the same samples from both.
    std::vector<std::uint8_t> named = file;
    std::vector<std::uint8_t> plain = file;
    if (file[0x7B] == 0) {
        named[0x7B] = 0x08;  // the MMC5
    }
    plain[0x7B] = 0;
    double ours = 0;
    double gme = 0;
    double oursChain = 0;
    double gmeChain = 0;
    for (auto _ : state) {
        ours += oursSeconds(named, track);
        state.PauseTiming();
        gme += gmeSeconds(file, track);
        oursChain += chainSeconds(named, track);
        gmeChain += chainSeconds(plain, track);
        state.ResumeTiming();
    }
    state.counters["ratio"] = ours / gme;
    state.counters["ratio_chain"] = oursChain / gmeChain;
    state.counters["times_real_time"] = SECONDS * static_cast<double>(state.iterations()) / ours;
}
BENCHMARK_CAPTURE(BM_NsfRealFilesOursAgainstGme, db_fds, "nsf-expansion/db_fds.nsf", 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_NsfRealFilesOursAgainstGme, db_mmc5, "nsf-expansion/db_mmc5.nsf", 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_NsfRealFilesOursAgainstGme, db_vrc7, "nsf-expansion/db_vrc7.nsf", 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_NsfRealFilesOursAgainstGme, pently_0, "nsf-apu/pently.nsf", 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_NsfRealFilesOursAgainstGme, pently_3, "nsf-apu/pently.nsf", 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_NsfRealFilesOursAgainstGme, pently_6, "nsf-apu/pently.nsf", 6)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
