// Seeks in a Mega Drive VGM (a file that clocks the YM2612) through the app's decoder chain: forward from 12 s to
// 32 s and from 17 s to 61 s, back from 32 s to 12 s, and from 61 s back to 12 s and on to 65 s. The song: six FM
// channels keyed on a second in every 1.5 s with their own pitches, so every channel sounds as in a busy song. The
// decoder is opened and brought to the first position outside the measure; the measure is the seek alone, with a render
// of one chunk after it (the sound the listener waits for).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "playback/api/AudioDecoder.hpp"
#include "playback/decoders/DecoderChain.hpp"
#include "shared/music/VgmMaker.hpp"

namespace {

using namespace orv::playback;
namespace music = orv::shared::music;

constexpr std::int32_t RATE = 48000;
constexpr std::int32_t CHUNK_SAMPLES = 1920;

music::VgmStream sixChannelStream() {
    music::VgmStream stream;
    const auto write = [&](int port, int reg, int value) {
        stream.commands.insert(
            stream.commands.end(),
            {static_cast<std::uint8_t>(0x52 + port), static_cast<std::uint8_t>(reg), static_cast<std::uint8_t>(value)});
    };
    // Blocks (octaves) and frequency numbers of six notes.
    const std::array<std::pair<int, int>, 6> notes = {
        {{0x22, 0x69}, {0x22, 0xB5}, {0x23, 0x08}, {0x1A, 0x69}, {0x1A, 0xB5}, {0x2B, 0x08}}};
    for (int channel = 0; channel < 6; ++channel) {
        const int port = channel / 3;
        const int slot = channel % 3;
        // Four operators in algorithm 7 (all carriers), a fast attack, a slow decay, some detune and multiples.
        for (int op = 0; op < 16; op += 4) {
            for (const auto& [reg, value] : std::array<std::pair<int, int>, 6>{
                     {{0x30, 0x01 + op / 4}, {0x40, 0x18}, {0x50, 0x1F}, {0x60, 0x08}, {0x70, 0x04}, {0x80, 0x48}}}) {
                write(port, reg + op + slot, value);
            }
        }
        write(port, 0xB0 + slot, 0x07);
        write(port, 0xB4 + slot, 0xC0);
        write(port, 0xA4 + slot, notes[static_cast<std::size_t>(channel)].first);
        write(port, 0xA0 + slot, notes[static_cast<std::size_t>(channel)].second);
    }
    stream.loopOffset = stream.commands.size();
    for (const int code : {0, 1, 2, 4, 5, 6})
        write(0, 0x28, 0xF0 | code);                                    // key on
    stream.commands.insert(stream.commands.end(), {0x61, 0x44, 0xAC});  // 44,100 samples
    for (const int code : {0, 1, 2, 4, 5, 6})
        write(0, 0x28, code);                                           // key off
    stream.commands.insert(stream.commands.end(), {0x61, 0x22, 0x56});  // 22,050 samples
    stream.totalSamples = stream.loopSamples = 44'100 + 22'050;
    return stream;
}

std::vector<std::uint8_t> megaDriveSong() {
    return music::makeVgm({.fmChip = music::VgmFmChip::YM2612, .system = "Sega Mega Drive"}, sixChannelStream());
}

// Arguments: the positions (ms) the decoder is brought to in turn, the last one measured (-1: none).
void BM_MegaDriveVgmSeek(benchmark::State& state) {
    std::vector<std::int64_t> positions;
    for (int i = 0; i < 3; ++i) {
        if (state.range(i) >= 0)
            positions.push_back(state.range(i));
    }
    const std::vector<std::uint8_t> file = megaDriveSong();
    const auto chain = decoders::makeDecoderChain();
    std::vector<std::int16_t> chunk(CHUNK_SAMPLES);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<api::AudioDecoder> decoder = chain->open(file, RATE);
        decoder->startTrack(0);
        for (std::size_t i = 0; i + 1 < positions.size(); ++i) {
            decoder->seekTo(positions[i]);
            decoder->render(chunk, CHUNK_SAMPLES);
        }
        state.ResumeTiming();
        decoder->seekTo(positions.back());
        decoder->render(chunk, CHUNK_SAMPLES);
        benchmark::DoNotOptimize(chunk.data());
    }
}
BENCHMARK(BM_MegaDriveVgmSeek)
    ->Args({12'000, 32'000, -1})      // forward
    ->Args({17'000, 61'000, -1})      // forward
    ->Args({32'000, 12'000, -1})      // back
    ->Args({61'000, 12'000, 65'000})  // back, then forward past where the first seek left
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
