/*
 * Wraps KissFFT's real transforms of one size. The constructor allocates a forward and an inverse
 * configuration and the destructor frees both. forward and inverse hand std::complex<float> bins
 * straight to KissFFT by reinterpreting them as kiss_fft_cpx.
 */
#include "real_fft.h"

#include <kiss_fftr.h>

namespace tools {

namespace {
// Only the sizes are compared; the casts below also rely on both types holding the real part, then
// the imaginary part, as two floats.
static_assert(sizeof(kiss_fft_cpx) == sizeof(std::complex<float>), "bins share a layout");

kiss_fftr_cfg config(void *c) { return static_cast<kiss_fftr_cfg>(c); }
} // namespace

RealFft::RealFft(std::size_t size)
    : size_(size), forward_(kiss_fftr_alloc(static_cast<int>(size), 0, nullptr, nullptr)),
      inverse_(kiss_fftr_alloc(static_cast<int>(size), 1, nullptr, nullptr)) {}

RealFft::~RealFft() {
    kiss_fftr_free(forward_);
    kiss_fftr_free(inverse_);
}

void RealFft::forward(const float *time, std::complex<float> *spectrum) const {
    // `time` holds the transform size in samples and `spectrum` receives bins() of them: 2048
    // samples give 1025 bins.
    kiss_fftr(config(forward_), time, reinterpret_cast<kiss_fft_cpx *>(spectrum));
}

void RealFft::inverse(const std::complex<float> *spectrum, float *time) const {
    kiss_fftri(config(inverse_), reinterpret_cast<const kiss_fft_cpx *>(spectrum), time);
}

void multiply_add(const std::complex<float> *x, const std::complex<float> *h,
                  std::complex<float> *acc, std::size_t bins) {
    for (std::size_t b = 0; b < bins; ++b) {
        const float xr = x[b].real(), xi = x[b].imag(), hr = h[b].real(), hi = h[b].imag();
        // (xr + i xi)(hr + i hi) = xr hr - xi hi + i (xr hi + xi hr), added onto acc[b].
        acc[b] = {acc[b].real() + xr * hr - xi * hi, acc[b].imag() + xr * hi + xi * hr};
    }
}

} // namespace tools
