#pragma once

#include "core/model/SoundtrackFormats.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace orv::core::model {

// The byte strings at offset 0 that mark a music file of each format, the one table the catalog scan, the importer
// and the pack installer read. Frozen: these are the formats' own layouts.
namespace signature_bytes {

template <std::size_t N>
constexpr std::array<std::uint8_t, N - 1> ascii(const char (&text)[N]) {
    std::array<std::uint8_t, N - 1> bytes{};
    for (std::size_t i = 0; i + 1 < N; ++i)
        bytes[i] = static_cast<std::uint8_t>(text[i]);
    return bytes;
}

inline constexpr auto NSF = ascii("NESM\x1A");
inline constexpr auto NSFE = ascii("NSFE");
// The whole identifying text; the version that follows it differs between writers.
inline constexpr auto SPC = ascii("SNES-SPC700 Sound File Data");
inline constexpr auto GBS = ascii("GBS");
inline constexpr auto VGM = ascii("Vgm ");
// A gzip stream (its two identifying bytes); for music files, a compressed VGM ("vgz").
inline constexpr std::array<std::uint8_t, 2> GZIP{0x1F, 0x8B};
// A gzip stream whose compression method is deflate, the only one gzip defines: what the importer takes for a vgz.
inline constexpr std::array<std::uint8_t, 3> GZIP_DEFLATE{0x1F, 0x8B, 0x08};
inline constexpr auto HES = ascii("HESM");
// A PSF file of version 0x22, the version of GSF songs and their libraries.
inline constexpr auto GSF = ascii("PSF\x22");
inline constexpr auto SGC = ascii("SGC\x1A");
inline constexpr auto KSCC = ascii("KSCC");
// KSS with the extended header.
inline constexpr auto KSSX = ascii("KSSX");

}  // namespace signature_bytes

struct SoundtrackSignature {
    SoundtrackFormat format;
    // The format's compressed form (VGM's "vgz") rather than its plain one.
    bool compressed = false;
    std::span<const std::uint8_t> bytes;
    // Fewer bytes than this are no file of the format even when they begin with the signature (KSS: its header).
    std::size_t minimumSize = 0;
};

// One row a signature; no signature begins another, so at most one row matches any bytes.
inline constexpr std::array<SoundtrackSignature, 11> SOUNDTRACK_SIGNATURES{{
    {SoundtrackFormat::NSF, false, signature_bytes::NSF},
    {SoundtrackFormat::NSFE, false, signature_bytes::NSFE},
    {SoundtrackFormat::SPC, false, signature_bytes::SPC},
    {SoundtrackFormat::GBS, false, signature_bytes::GBS},
    {SoundtrackFormat::VGM, false, signature_bytes::VGM},
    {SoundtrackFormat::VGM, true, signature_bytes::GZIP},
    {SoundtrackFormat::HES, false, signature_bytes::HES},
    {SoundtrackFormat::GSF, false, signature_bytes::GSF},
    {SoundtrackFormat::SGC, false, signature_bytes::SGC},
    {SoundtrackFormat::KSS, false, signature_bytes::KSCC, 16},
    {SoundtrackFormat::KSS, false, signature_bytes::KSSX, 16},
}};

// True when `bytes` holds at least as many bytes as `signature` and begins with them; an empty signature matches
// everything. Stateless; any thread.
bool startsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> signature);

// The row whose signature `bytes` begin with and whose minimum size they reach; none when no row matches.
std::optional<SoundtrackSignature> signatureOf(std::span<const std::uint8_t> bytes);

// True when `bytes` match a row of `format` in the given form (compressed or plain).
bool hasSignatureOf(SoundtrackFormat format, bool compressed, std::span<const std::uint8_t> bytes);

}  // namespace orv::core::model
