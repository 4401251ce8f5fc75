// Reads a signal between its samples, or places an impulse there: a windowed sinc from a
// precomputed table.
#ifndef TOOLS_FRACTIONAL_DELAY_H
#define TOOLS_FRACTIONAL_DELAY_H

#include <cstdint>
#include <vector>

namespace tools {

// Samples `first` to `end` (exclusive) of a longer signal; `samples` holds sample `first`.
struct SignalSpan {
    const float *samples;
    std::int64_t first;
    std::int64_t end;
};

class FractionalDelay {
public:
    // How far on either side of a position its value reaches, in samples.
    static constexpr int kHalfWidth = 16;

    FractionalDelay();
    // The band-limited value of the signal at position `x` in samples; zero outside the span.
    double at(SignalSpan signal, double x) const;
    // Adds `gain` times a band-limited impulse at position `x` to `out[0, length)`.
    void add_impulse(float *out, std::int64_t length, double x, double gain) const;

private:
    static constexpr int kSteps = 2048;
    std::vector<float> table_; // kSteps + 1 rows of 2 * kHalfWidth taps
};

} // namespace tools

#endif
