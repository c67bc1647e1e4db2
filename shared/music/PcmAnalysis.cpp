#include "shared/music/PcmAnalysis.hpp"

#include <cmath>
#include <stdexcept>
#include <vector>

namespace orv::shared::music {

namespace {

template <typename Sample>
std::vector<double> mono(std::span<const Sample> interleaved, int channels, double fullScale) {
    if (channels < 1)
        throw std::invalid_argument("PCM has at least one channel");
    const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);
    std::vector<double> out(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        double sum = 0.0;
        for (int c = 0; c < channels; ++c)
            sum += static_cast<double>(interleaved[f * channels + c]);
        out[f] = sum / channels / fullScale;
    }
    return out;
}

PcmMeasure measureMono(const std::vector<double>& x, int sampleRate) {
    if (sampleRate < 1)
        throw std::invalid_argument("A sample rate is at least 1 Hz");
    PcmMeasure result;
    if (x.empty())
        return result;
    double mean = 0.0;
    for (double v : x)
        mean += v;
    mean /= static_cast<double>(x.size());
    double power = 0.0;
    for (double v : x)
        power += (v - mean) * (v - mean);
    result.rms = std::sqrt(power / static_cast<double>(x.size()));
    if (result.rms == 0.0)
        return result;

    const double h = result.rms / 10.0;
    bool high = x[0] - mean > 0.0;
    double first = -1.0;
    double last = -1.0;
    long rising = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        const double v = x[i] - mean;
        if (high && v < -h) {
            high = false;
        } else if (!high && v > h) {
            high = true;
            // Where the signal passed the threshold, between samples i - 1 and i.
            const double previous = x[i - 1] - mean;
            const double fraction = previous < h ? (h - previous) / (v - previous) : 0.0;
            const double at = static_cast<double>(i - 1) + fraction;
            if (rising == 0)
                first = at;
            last = at;
            ++rising;
        }
    }
    if (rising >= 2 && last > first) {
        result.dominantHz = static_cast<double>(rising - 1) * sampleRate / (last - first);
    }
    return result;
}

}  // namespace

PcmMeasure measurePcm(std::span<const int16_t> interleaved, int channels, int sampleRate) {
    return measureMono(mono(interleaved, channels, 32768.0), sampleRate);
}

PcmMeasure measurePcm(std::span<const float> interleaved, int channels, int sampleRate) {
    return measureMono(mono(interleaved, channels, 1.0), sampleRate);
}

}  // namespace orv::shared::music
