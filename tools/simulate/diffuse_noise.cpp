#include "diffuse_noise.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "meeting.h"

namespace tools {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr std::size_t kStep = 1024;
constexpr std::size_t kSize = 2 * kStep;
// Air conditioning: a rumble that falls by 6 dB an octave above its corner, over a hiss 26 dB down.
constexpr double kRumbleCorner_hz = 250.0;
constexpr double kHiss = 0.05;

double shape(NoiseSpectrum spectrum, double frequency_hz) {
    if (spectrum == NoiseSpectrum::flat) return 1.0;
    return 1.0 / std::sqrt(1.0 + std::pow(frequency_hz / kRumbleCorner_hz, 2)) + kHiss;
}

// Source s of n on a Fibonacci lattice over the sphere, turned by `turn` radians: as even a spread
// as n points allow, so that no direction stands out from the diffuse field's mean.
Vec3 spread_direction(int s, int n, double turn) {
    const double golden_angle = kPi * (3.0 - std::sqrt(5.0));
    const double z = 1.0 - (2.0 * s + 1.0) / n;
    const double r = std::sqrt(1.0 - z * z), azimuth = turn + golden_angle * s;
    return {r * std::cos(azimuth), r * std::sin(azimuth), z};
}
} // namespace

DiffuseNoise::DiffuseNoise(const std::vector<Vec3> &mics, double sound_speed, int sample_rate,
                           std::int64_t length, unsigned seed, NoiseSpectrum spectrum)
    : channels_(mics.size()), length_(length), fft_(kSize),
      window_(kSources, std::vector<float>(kSize, 0.0f)), source_(fft_.bins()),
      sum_(fft_.bins()), time_(kSize) {
    std::mt19937 random(seed);
    double power = 0.0;
    for (std::size_t b = 0; b < fft_.bins(); ++b)
        power += std::pow(shape(spectrum, static_cast<double>(b) * sample_rate / kSize), 2);
    const double norm_gain = std::sqrt(static_cast<double>(fft_.bins()) / (power * kSources)) / kSize;
    const double turn = std::uniform_real_distribution<double>(0.0, 2 * kPi)(random);
    for (int s = 0; s < kSources; ++s) {
        noise_.emplace_back(derived_seed(seed, static_cast<unsigned>(s) + 1));
        const std::vector<double> delays =
            plane_wave_delays(mics, spread_direction(s, kSources, turn), sound_speed);
        std::vector<Spectrum> heard;
        for (double delay : delays) {
            Spectrum h(fft_.bins());
            for (std::size_t b = 0; b < h.size(); ++b) {
                const double f = static_cast<double>(b) * sample_rate / kSize;
                h[b] = std::polar(static_cast<float>(norm_gain * shape(spectrum, f)),
                                  static_cast<float>(-2 * kPi * f * delay));
            }
            heard.push_back(std::move(h));
        }
        heard_.push_back(std::move(heard));
    }
}

// Overlap-save over two steps: a delay of a fraction of a millisecond wraps round far less
// than a step, so the newer half holds the delayed noise.
void DiffuseNoise::add_step(float *out) {
    std::vector<Spectrum> mics(channels_, Spectrum(fft_.bins()));
    for (int s = 0; s < kSources; ++s) {
        std::vector<float> &window = window_[static_cast<std::size_t>(s)];
        std::copy(window.begin() + kStep, window.end(), window.begin());
        noise_[static_cast<std::size_t>(s)].fill(window.data() + kStep, kStep);
        fft_.forward(window.data(), source_.data());
        for (std::size_t k = 0; k < channels_; ++k) {
            const Spectrum &h = heard_[static_cast<std::size_t>(s)][k];
            multiply_add(source_.data(), h.data(), mics[k].data(), source_.size());
        }
    }
    for (std::size_t k = 0; k < channels_; ++k) {
        fft_.inverse(mics[k].data(), time_.data());
        for (std::size_t i = 0; i < kStep; ++i) out[i * channels_ + k] = time_[kStep + i];
    }
}

bool DiffuseNoise::next(std::vector<float> &block) {
    if (next_frame_ >= length_) return false;
    const std::int64_t frames = std::min(kBlockFrames, length_ - next_frame_);
    block.assign(static_cast<std::size_t>(kBlockFrames) * channels_, 0.0f);
    for (std::int64_t at = 0; at < kBlockFrames; at += static_cast<std::int64_t>(kStep))
        add_step(&block[static_cast<std::size_t>(at) * channels_]);
    block.resize(static_cast<std::size_t>(frames) * channels_);
    next_frame_ += frames;
    return true;
}

} // namespace tools
