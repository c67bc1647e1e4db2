#pragma once

#include <cstdint>
#include <span>

namespace orv::shared::music {

// Measures of rendered interleaved PCM, channels mixed to mono by their mean. Levels are relative to full
// scale (32768 for 16-bit samples, 1.0 for float ones).
struct PcmMeasure {
    double rms = 0.0;         // 0 for silence; a full-scale square wave gives 1
    double dominantHz = 0.0;  // 0 when fewer than two rising crossings were found
};

// The RMS is taken around the mean, so a constant offset counts as silence. The frequency comes from the
// rising crossings of the mean, with a hysteresis of a tenth of the RMS so that noise near the mean does
// not count: (crossings - 1) periods between the first and the last crossing, interpolated between
// samples. Fit for tones and square waves, not for chords.
PcmMeasure measurePcm(std::span<const int16_t> interleaved, int channels, int sampleRate);
PcmMeasure measurePcm(std::span<const float> interleaved, int channels, int sampleRate);

}  // namespace orv::shared::music
