// Convolves one signal with a long response per channel, block by block: the response cut in
// block-long partitions, each applied in the frequency domain (KissFFT) to a past input block.
#ifndef TOOLS_PARTITIONED_CONVOLVER_H
#define TOOLS_PARTITIONED_CONVOLVER_H

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

namespace tools {

class PartitionedConvolver {
public:
    static constexpr std::size_t kBlock = 1024;

    PartitionedConvolver(std::size_t channels, std::size_t response_length);
    ~PartitionedConvolver();
    PartitionedConvolver(PartitionedConvolver &&) noexcept;

    // The responses from the next block on, one per channel, each at most `response_length`
    // long. A change fades over one block from the old responses to the new.
    void set_responses(const std::vector<std::vector<float>> &responses);

    // Convolves the next kBlock input samples and adds the result to `out`, interleaved.
    void add_next(const float *in, float *out);

private:
    using Spectrum = std::vector<std::complex<float>>;
    struct Transforms;

    void filtered(const std::vector<Spectrum> &partitions, std::vector<float> &out);

    std::size_t channels_;
    std::size_t partitions_;
    std::unique_ptr<Transforms> fft_;
    std::vector<float> window_;                  // the last two input blocks
    std::vector<Spectrum> history_;              // input spectra, newest at newest_
    std::size_t newest_ = 0;
    std::vector<std::vector<Spectrum>> current_; // [channel][partition]
    std::vector<std::vector<Spectrum>> next_;
    bool started_ = false;
    bool fading_ = false;
    Spectrum sum_;
    std::vector<float> old_out_, new_out_;
};

} // namespace tools

#endif
