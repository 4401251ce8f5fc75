// A real transform of one even size each way, by KissFFT; the inverse is not scaled.
#ifndef TOOLS_REAL_FFT_H
#define TOOLS_REAL_FFT_H

#include <complex>
#include <cstddef>

namespace tools {

class RealFft {
public:
    explicit RealFft(std::size_t size);
    ~RealFft();
    RealFft(const RealFft &) = delete;
    RealFft &operator=(const RealFft &) = delete;

    std::size_t bins() const { return size_ / 2 + 1; }
    void forward(const float *time, std::complex<float> *spectrum) const;
    void inverse(const std::complex<float> *spectrum, float *time) const;

private:
    std::size_t size_;
    void *forward_;
    void *inverse_;
};

// acc[b] += x[b] * h[b] for `bins` bins, written out: std::complex's own product guards
// against infinities at many times the cost.
void multiply_add(const std::complex<float> *x, const std::complex<float> *h,
                  std::complex<float> *acc, std::size_t bins);

} // namespace tools

#endif
