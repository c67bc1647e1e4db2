// Design note. States: loaded (no song: calculate writes silence) -> playing (reset succeeded) -> failed
// (libgme refused a start or a chunk: silence, stopped() true) -> playing again at the next successful reset.
// libgme renders stereo; the machine mixes each frame to the mean of its two channels (its MSX chips sound in the
// centre alone) and gives the mean on both, in chunks of at most
// CHUNK_FRAMES frames into its own buffer, so calculate allocates nothing.
#include "machines/msx/GmeKssMachine.hpp"

#include "machines/msx/FmNotice.hpp"

#include <gme/gme.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>

namespace orv::machines::msx {

namespace {

constexpr std::size_t CHUNK_FRAMES = 1024;
constexpr std::size_t DEVICE_FLAGS_INDEX = 15;

}  // namespace

std::unique_ptr<driver::MusicMachine> GmeKssMachine::open(std::span<const std::uint8_t> file, std::int32_t sampleRate) {
    if (sampleRate < LOWEST_SAMPLE_RATE || file.size() > static_cast<std::size_t>(std::numeric_limits<long>::max())) {
        return nullptr;
    }
    std::vector<std::uint8_t> bytes(file.begin(), file.end());
    EmuHandle emu(gme_new_emu(gme_kss_type, sampleRate));
    if (emu == nullptr) {
        throw std::bad_alloc();
    }
    if (gme_load_data(emu.get(), bytes.data(), static_cast<long>(bytes.size())) != nullptr) {
        return nullptr;
    }
    // The player applies its own end rules.
    gme_set_autoload_playback_limit(emu.get(), 0);
    gme_ignore_silence(emu.get(), 1);
    return std::make_unique<GmeKssMachine>(std::move(emu), std::move(bytes));
}

void GmeKssMachine::EmuDeleter::operator()(Music_Emu* emu) const {
    gme_delete(emu);
}

GmeKssMachine::GmeKssMachine(EmuHandle emu, std::vector<std::uint8_t> file)
    : emu_(std::move(emu)), file_(std::move(file)), stereo_(2 * CHUNK_FRAMES) {}

void GmeKssMachine::reset(std::int32_t song) {
    if (file_.size() > DEVICE_FLAGS_INDEX) {
        reportFmNotEmulated(file_[DEVICE_FLAGS_INDEX], fmReported_);
    }
    const bool refused = gme_start_track(emu_.get(), song) != nullptr;
    started_ = !refused;
    failed_ = refused;
}

void GmeKssMachine::calculate(std::span<std::int16_t> mono, std::span<std::int16_t> right) {
    std::size_t done = 0;
    while (done < mono.size() && started_ && !failed_) {
        const std::size_t frames = std::min(CHUNK_FRAMES, mono.size() - done);
        if (gme_play(emu_.get(), static_cast<int>(2 * frames), stereo_.data()) != nullptr) {
            failed_ = true;
            break;
        }
        for (std::size_t i = 0; i < frames; ++i) {
            mono[done + i] = static_cast<std::int16_t>((stereo_[2 * i] + stereo_[2 * i + 1]) / 2);
        }
        done += frames;
    }
    std::fill(mono.begin() + static_cast<std::ptrdiff_t>(done), mono.end(), std::int16_t{0});
    std::copy_n(mono.begin(), std::min(mono.size(), right.size()), right.begin());
}

bool GmeKssMachine::stopped() const {
    return failed_ || (started_ && gme_track_ended(emu_.get()) != 0);
}

void GmeKssMachine::saveState(std::span<std::uint8_t> destination) {
    (void)destination;
}

void GmeKssMachine::loadState(std::span<const std::uint8_t> source) {
    (void)source;
}

}  // namespace orv::machines::msx
