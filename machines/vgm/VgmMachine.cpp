#include "machines/vgm/VgmMachine.hpp"

#include <algorithm>

#include "machines/driver/DriverMachine.hpp"
#include "platform/bytes/LittleEndian.hpp"

namespace orv::machines::vgm {

namespace {

using platform::bytes::le16;

constexpr std::uint32_t STATE_MAGIC = 0x4B534756;  // "VGSK"

}  // namespace

std::unique_ptr<VgmMachine> VgmMachine::open(std::span<const std::uint8_t> file, std::int32_t sampleRate,
                                             std::string& why) {
    if (sampleRate < LOWEST_SAMPLE_RATE || sampleRate > HIGHEST_SAMPLE_RATE) {
        why = "The VGM player cannot play at this sample rate";
        return nullptr;
    }
    const std::optional<VgmHeader> header = VgmHeader::read(file, why);
    if (!header) {
        return nullptr;
    }
    if (header->sn76489Clock == 0 && header->ym2413Clock == 0 && header->ay8910Clock == 0) {
        why = "The VGM file uses none of the SN76489, the YM2413 and the AY-3-8910";
        return nullptr;
    }
    if (std::optional<std::string> missing =
            header->missingChip({VgmHeader::SN76489, VgmHeader::YM2413, VgmHeader::AY8910})) {
        why = *missing;
        return nullptr;
    }
    return std::make_unique<VgmMachine>(*header, file, sampleRate);
}

std::unique_ptr<driver::MusicMachine> VgmMachine::opener(std::span<const std::uint8_t> file, std::int32_t sampleRate) {
    std::string why;
    return open(file, sampleRate, why);
}

VgmMachine::VgmMachine(const VgmHeader& header, std::span<const std::uint8_t> file, std::int32_t sampleRate)
    : header_(header),
      fingerprint_(driver::fingerprintOf(file)),
      file_(file.begin(), file.end()),
      synth_(sampleRate),
      sides_(sampleRate) {
    psg_.setSides(&sides_);
    // Beside the SN76489 the YM2413 keeps the Master System's balance, beside the AY or alone the MSX's.
    opll_.setGain(header.sn76489Clock != 0 ? chips::Sn76489::YM2413_GAIN : chips::fm::MSX_GAIN);
    ay_.setClock(header.ay8910Clock);
    stateSize_ = driver::stateSizeOf([this](auto& visit) { walkState(visit); });
}

void VgmMachine::reset(std::int32_t) {
    synth_.state() = chips::SynthState{};
    sides_.reset();
    psg_.reset();
    psg_.setNoiseShape(header_.noiseFeedback, header_.noiseWidth);
    psg_.setClock(header_.sn76489Clock);
    opll_.reset();
    opll_.setClock(header_.ym2413Clock);
    ay_.reset();
    state_ = VgmPlayState{};
    state_.position = header_.dataOffset;
    state_.started = 1;
}

std::int64_t VgmMachine::clockOf(std::int64_t sample) const {
    return sample * chips::BandLimitedSynth::CLOCK_HZ / VgmHeader::SAMPLE_RATE;
}

void VgmMachine::play(std::int64_t clock) {
    while (state_.stopped == 0) {
        const std::int64_t now = clockOf(state_.sample);
        if (now >= clock) {
            return;
        }
        const std::size_t at = state_.position;
        if (at >= header_.dataEnd) {
            if (!header_.loopOffset || state_.sample == state_.loopStartSample) {
                state_.stopped = 1;  // the end, or a loop that would never wait
                return;
            }
            state_.position = *header_.loopOffset;
            state_.loopStartSample = state_.sample;
            ++state_.loops;
            continue;
        }
        const std::uint8_t command = file_[at];
        const std::size_t size = VgmHeader::commandSize(file_, at);
        if (size == 0 || size > file_.size() - at) {
            state_.stopped = 1;  // only a damaged state can lead here
            return;
        }
        state_.position = at + size;
        switch (command) {
            case 0x4F:
                psg_.run(now, synth_);
                psg_.writeStereo(file_[at + 1], now, synth_);
                break;
            case 0x50:
                psg_.run(now, synth_);
                psg_.write(file_[at + 1], now, synth_);
                break;
            case 0x51:
                opll_.run(now, synth_);
                opll_.write(file_[at + 1], file_[at + 2]);
                break;
            case 0xA0:
                ay_.run(now, synth_);
                ay_.selectRegister(file_[at + 1]);
                ay_.writeData(file_[at + 2], now, synth_);
                break;
            case 0x61:
                state_.sample += le16(file_, at + 1);
                break;
            case 0x62:
                state_.sample += 735;
                break;
            case 0x63:
                state_.sample += 882;
                break;
            default:
                if (command >= 0x70 && command <= 0x7F) {
                    state_.sample += (command & 15) + 1;
                } else if (command >= 0x80 && command <= 0x8F) {
                    state_.sample += command & 15;
                }
                break;  // other chips' commands are skipped
        }
    }
}

void VgmMachine::calculate(std::span<std::int16_t> left, std::span<std::int16_t> right) {
    driver::calculateBlock(state_.started != 0, synth_, sides_, left, right, [this](std::int64_t end) {
        play(end);
        psg_.run(end, synth_);
        if (header_.ym2413Clock != 0) {
            opll_.run(end, synth_);
        }
        if (header_.ay8910Clock != 0) {
            ay_.run(end, synth_);
        }
    });
}

template <typename Visit>
void VgmMachine::walkState(Visit& visit) {
    visit(synth_.state());
    visit(state_);
    visit(psg_.state());
    visit(opll_.state());
    visit(ay_.state());
    visit(sides_);
}

std::int32_t VgmMachine::stateSize() const {
    return static_cast<std::int32_t>(stateSize_);
}

void VgmMachine::saveState(std::span<std::uint8_t> destination) {
    driver::saveRecords(destination, STATE_MAGIC, fingerprint_, [this](auto& visit) { walkState(visit); });
}

void VgmMachine::loadState(std::span<const std::uint8_t> source) {
    if (driver::loadRecords(source, STATE_MAGIC, fingerprint_, [this](auto& visit) { walkState(visit); })) {
        // A position from a block of this file always lies on a command; keep it inside the data all the same.
        state_.position = std::clamp<std::uint64_t>(state_.position, header_.dataOffset, header_.dataEnd);
    }
}

}  // namespace orv::machines::vgm
