// The steady noise of a room's ventilation: many uncorrelated sources all around, heard as plane
// waves from directions spread evenly over the sphere, with the spectrum of air conditioning.
#ifndef TOOLS_DIFFUSE_NOISE_H
#define TOOLS_DIFFUSE_NOISE_H

#include <complex>
#include <cstdint>
#include <vector>

#include "array_geometry.h"
#include "block_renderer.h"
#include "real_fft.h"
#include "source_signal.h"

namespace tools {

// The spectrum of the field: air conditioning, or flat as a room's late reverberation.
enum class NoiseSpectrum { air_conditioning, flat };

class DiffuseNoise : public BlockRenderer {
public:
    static constexpr int kSources = 32;

    // Unit power at each microphone, `mics` placed around the centre of the field.
    DiffuseNoise(const std::vector<Vec3> &mics, double sound_speed, int sample_rate,
                 std::int64_t length, unsigned seed,
                 NoiseSpectrum spectrum = NoiseSpectrum::air_conditioning);
    bool next(std::vector<float> &block) override;

private:
    using Spectrum = std::vector<std::complex<float>>;
    void add_step(float *out);

    std::size_t channels_;
    std::int64_t length_;
    std::int64_t next_frame_ = 0;
    RealFft fft_;
    std::vector<WhiteNoise> noise_;         // one per source
    std::vector<std::vector<float>> window_; // per source: the last two steps of its noise
    std::vector<std::vector<Spectrum>> heard_; // [source][microphone]: its delay and spectrum
    Spectrum source_, sum_;
    std::vector<float> time_;
};

} // namespace tools

#endif
