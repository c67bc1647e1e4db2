#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

// Measures the FM chips' tests take of rendered sound.
namespace orv::platform::kss::fmtesting {

// The fundamental of `samples` near `expectedHz`: the lag of the autocorrelation's peak within 10 % of four
// periods, interpolated between lags. 0 when the peak's correlation is under 0.5 (no steady tone).
inline double fundamentalHz(std::span<const std::int16_t> samples, double rate, double expectedHz) {
    const double periods = 4;
    const auto centre = static_cast<int>(std::lround(periods * rate / expectedHz));
    const int low = centre * 9 / 10;
    const int high = centre * 11 / 10;
    const auto n = static_cast<int>(samples.size()) - high - 1;
    if (n <= 0) {
        return 0;
    }
    double energy = 0;
    for (int i = 0; i < n; ++i) {
        energy += static_cast<double>(samples[static_cast<std::size_t>(i)]) * samples[static_cast<std::size_t>(i)];
    }
    if (energy == 0) {
        return 0;
    }
    std::vector<double> r(static_cast<std::size_t>(high - low + 1));
    for (int lag = low; lag <= high; ++lag) {
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            sum +=
                static_cast<double>(samples[static_cast<std::size_t>(i)]) * samples[static_cast<std::size_t>(i + lag)];
        }
        r[static_cast<std::size_t>(lag - low)] = sum / energy;
    }
    std::size_t best = 1;
    for (std::size_t k = 1; k + 1 < r.size(); ++k) {
        if (r[k] > r[best]) {
            best = k;
        }
    }
    if (r[best] < 0.5) {
        return 0;
    }
    const double a = r[best - 1];
    const double b = r[best];
    const double c = r[best + 1];
    const double shift = (a - 2 * b + c) == 0 ? 0 : 0.5 * (a - c) / (a - 2 * b + c);
    return periods * rate / (low + static_cast<double>(best) + shift);
}

// The squared magnitude of `samples` at `hz` (Goertzel).
inline double goertzelPower(std::span<const std::int16_t> samples, double rate, double hz) {
    const double w = 2 * std::cos(2 * std::numbers::pi * hz / rate);
    double s1 = 0;
    double s2 = 0;
    for (std::int16_t x : samples) {
        const double s = x + w * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - w * s1 * s2;
}

// The energy at each of `bands` log-spaced frequencies from 60 Hz to 12 kHz (Goertzel), scaled to sum to 1: a
// coarse spectrum for telling sounds apart.
inline std::vector<double> spectrum(std::span<const std::int16_t> samples, double rate, int bands = 32) {
    std::vector<double> out(static_cast<std::size_t>(bands));
    double total = 0;
    for (int b = 0; b < bands; ++b) {
        const double hz = 60.0 * std::pow(200.0, b / static_cast<double>(bands - 1));
        const double power = goertzelPower(samples, rate, hz);
        out[static_cast<std::size_t>(b)] = power;
        total += power;
    }
    for (double& v : out) {
        v = total > 0 ? v / total : 0;
    }
    return out;
}

// The energy (Goertzel, squared magnitude) of `samples` summed over whole hertz from `fromHz` to `toHz`
// (exclusive): a band's level for comparing two renders of one length.
inline double bandEnergy(std::span<const std::int16_t> samples, double rate, int fromHz, int toHz) {
    double sum = 0;
    for (int hz = fromHz; hz < toHz; ++hz) {
        sum += goertzelPower(samples, rate, hz);
    }
    return sum;
}

inline double distance(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    }
    return std::sqrt(sum);
}

inline double rms(std::span<const std::int16_t> samples) {
    if (samples.empty()) {
        return 0;
    }
    double mean = 0;
    for (std::int16_t x : samples) {
        mean += x;
    }
    mean /= static_cast<double>(samples.size());
    double sum = 0;
    for (std::int16_t x : samples) {
        sum += (x - mean) * (x - mean);
    }
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

}  // namespace orv::platform::kss::fmtesting
