/*
 * Supplies the types that the typed contract tests are instantiated with, each pairing a generated
 * tone file with the factory that must play it. They have static members only and are never
 * constructed; the tests ask them for a fresh file and factory whenever they need one. The
 * expected sentences are written out in full, so a changed wording in a decoder shows up as a
 * failed test.
 */
#pragma once

// The three decoders as subjects of the decoder contract (DecoderContract.hpp), opened in this process.
#include <memory>
#include <string>

#include "playback/decoders/GmeDecoderFactory.hpp"
#include "playback/decoders/GsfDecoderFactory.hpp"
#include "playback/decoders/KssDecoderFactory.hpp"
#include "playback/decoders/SgcVgmDecoderFactory.hpp"
#include "playback/decoders/tests/DecoderContract.hpp"
#include "shared/music/GsfMaker.hpp"
#include "shared/music/KssMaker.hpp"
#include "shared/music/NsfMaker.hpp"
#include "shared/music/SgcMaker.hpp"
#include "shared/music/VgmMaker.hpp"

namespace orv::playback::decoders::testing {

struct GmeSubject {
    static Bytes file() { return music::makeNsf({.frequencyHz = TONE_HZ}); }
    static std::unique_ptr<api::AudioDecoderFactory> factory() { return std::make_unique<GmeDecoderFactory>(); }
    static constexpr std::int32_t TRACKS = 1;
    static std::string outOfRange(std::int32_t track) {
        return "Track " + std::to_string(track) + " is out of range (0 until 1)";
    }
    // This decoder refuses trackInfo once closed, while the other subjects still answer; the
    // contract test picks its expectation by this flag.
    static constexpr bool INFO_WHEN_CLOSED = false;
    static constexpr const char* NAME = "Gme";
};

struct GsfSubject {
    static Bytes file() { return music::makeGsf({.frequencyHz = TONE_HZ}); }
    static std::unique_ptr<api::AudioDecoderFactory> factory() { return std::make_unique<GsfDecoderFactory>(); }
    static constexpr std::int32_t TRACKS = 1;
    static std::string outOfRange(std::int32_t track) {
        return "Track " + std::to_string(track) + " is out of range: a GSF file is one song";
    }
    static constexpr bool INFO_WHEN_CLOSED = true;
    static constexpr const char* NAME = "Gsf";
};

struct KssSubject {
    static Bytes file() { return music::makeKss({.frequencyHz = TONE_HZ}); }
    static std::unique_ptr<api::AudioDecoderFactory> factory() { return std::make_unique<KssDecoderFactory>(); }
    // The count comes with the format here, as makeKss is not asked for a number of songs; 255 is
    // thus the last track that must start.
    static constexpr std::int32_t TRACKS = 256;
    static std::string outOfRange(std::int32_t track) {
        return "Track " + std::to_string(track) + " is out of range (0 until 256)";
    }
    static constexpr bool INFO_WHEN_CLOSED = true;
    static constexpr const char* NAME = "Kss";
};

struct SgcSubject {
    // Must agree with TRACKS and with the sentence below: three songs make 0 to 2 valid and 3 the
    // first one refused.
    static Bytes file() { return music::makeSgc({.frequencyHz = TONE_HZ, .songCount = 3}); }
    static std::unique_ptr<api::AudioDecoderFactory> factory() { return std::make_unique<SgcVgmDecoderFactory>(); }
    static constexpr std::int32_t TRACKS = 3;
    static std::string outOfRange(std::int32_t track) {
        return "Track " + std::to_string(track) + " is out of range (0 until 3)";
    }
    static constexpr bool INFO_WHEN_CLOSED = true;
    static constexpr const char* NAME = "Sgc";
};

struct Ym2413VgmSubject {
    static Bytes file() {
        // A VGM has a set length, and 30 seconds lies well past the furthest point the contract
        // plays to, 4000 + 250 ms. A file shorter than that would end by itself and break the
        // checks that the track has not ended.
        return music::makeVgm({.frequencyHz = TONE_HZ, .seconds = 30, .fmChip = music::VgmFmChip::YM2413});
    }
    static std::unique_ptr<api::AudioDecoderFactory> factory() { return std::make_unique<SgcVgmDecoderFactory>(); }
    static constexpr std::int32_t TRACKS = 1;
    static std::string outOfRange(std::int32_t track) {
        return "Track " + std::to_string(track) + " is out of range (0 until 1)";
    }
    static constexpr bool INFO_WHEN_CLOSED = true;
    static constexpr const char* NAME = "Ym2413Vgm";
};

}  // namespace orv::playback::decoders::testing
