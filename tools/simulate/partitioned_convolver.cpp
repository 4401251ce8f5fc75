/*
 * Convolves one input with one impulse response per output channel, block by block, and adds the
 * results into interleaved output. Each response is cut into kBlock-sample partitions that are
 * transformed once. Each add_next transforms the latest two input blocks into a ring of spectra
 * and sums every partition times the input spectrum that many blocks old. set_responses may be
 * called again between blocks, and the new responses then fade in across the next block.
 */
#include "partitioned_convolver.h"

#include <algorithm>

#include "real_fft.h"

namespace tools {

namespace {
constexpr std::size_t kSize = 2 * PartitionedConvolver::kBlock;
} // namespace

struct PartitionedConvolver::Transforms {
    RealFft fft{kSize};
    std::vector<float> time = std::vector<float>(kSize);
};

// The response length in blocks, rounded up and at least one: a response one sample past two
// blocks takes three. Until the first set_responses, current_ is all zero, so add_next adds
// nothing.
PartitionedConvolver::PartitionedConvolver(std::size_t channels, std::size_t response_length)
    : channels_(channels), partitions_(std::max<std::size_t>(1, (response_length + kBlock - 1) / kBlock)),
      fft_(std::make_unique<Transforms>()), window_(kSize, 0.0f),
      history_(partitions_, Spectrum(fft_->fft.bins())),
      current_(channels, std::vector<Spectrum>(partitions_, Spectrum(fft_->fft.bins()))), next_(current_),
      sum_(fft_->fft.bins()), old_out_(kBlock), new_out_(kBlock) {}

// Defined here, where Transforms is complete, which std::unique_ptr needs in order to destroy it.
PartitionedConvolver::~PartitionedConvolver() = default;
PartitionedConvolver::PartitionedConvolver(PartitionedConvolver &&) noexcept = default;

void PartitionedConvolver::set_responses(const std::vector<std::vector<float>> &responses) {
    std::vector<float> &time = fft_->time;
    for (std::size_t k = 0; k < channels_; ++k) {
        const std::vector<float> &h = responses[k];
        // Only the first partitions_ blocks of each response are used, and a shorter response
        // leaves its later partitions zero; `responses` needs an entry for each channel.
        for (std::size_t p = 0; p < partitions_; ++p) {
            // A partition padded to twice its length: its product with a window of two input
            // blocks holds the partition's whole share of the newer block, unwrapped.
            std::fill(time.begin(), time.end(), 0.0f);
            const std::size_t first = p * kBlock;
            if (first < h.size())
                std::copy(h.begin() + static_cast<long>(first),
                          h.begin() + static_cast<long>(std::min(h.size(), first + kBlock)), time.begin());
            fft_->fft.forward(time.data(), next_[k][p].data());
        }
    }
    // The first responses hold from the start; later ones fade in.
    if (started_)
        fading_ = true;
    else
        std::swap(current_, next_);
    // A later call only sets fading_, and add_next swaps after one block of crossfade; two calls
    // before a block leave only the second set to fade in.
    started_ = true;
}

void PartitionedConvolver::filtered(const std::vector<Spectrum> &partitions, std::vector<float> &out) {
    std::fill(sum_.begin(), sum_.end(), std::complex<float>());
    for (std::size_t p = 0; p < partitions_; ++p) {
        // Partition p meets the input spectrum p blocks older than the newest, found by stepping
        // back p slots in the ring: with 3 partitions and newest_ 0, partition 1 reads slot 2.
        const Spectrum &x = history_[(newest_ + partitions_ - p) % partitions_];
        const Spectrum &h = partitions[p];
        multiply_add(x.data(), h.data(), sum_.data(), sum_.size());
    }
    fft_->fft.inverse(sum_.data(), fft_->time.data());
    // Overlap-save: the first half wraps around; the second is the newer block's output.
    constexpr float kScale = 1.0f / kSize;
    for (std::size_t i = 0; i < kBlock; ++i) out[i] = kScale * fft_->time[kBlock + i];
}

void PartitionedConvolver::add_next(const float *in, float *out) {
    std::copy(window_.begin() + kBlock, window_.end(), window_.begin());
    std::copy(in, in + kBlock, window_.begin() + kBlock);
    // Advancing overwrites the oldest spectrum, which is partitions_ blocks old and is met by no
    // partition.
    newest_ = (newest_ + 1) % partitions_;
    fft_->fft.forward(window_.data(), history_[newest_].data());
    for (std::size_t k = 0; k < channels_; ++k) {
        filtered(current_[k], old_out_);
        if (fading_) {
            filtered(next_[k], new_out_);
            for (std::size_t i = 0; i < kBlock; ++i) {
                // The weight rises from 0.5 / kBlock to (kBlock - 0.5) / kBlock, a linear fade
                // from the old responses' output to the new ones' within this block.
                const float w = (static_cast<float>(i) + 0.5f) / kBlock;
                old_out_[i] += w * (new_out_[i] - old_out_[i]);
            }
        }
        // Added to what out already holds, so out must be cleared beforehand to get this
        // convolver's output alone.
        for (std::size_t i = 0; i < kBlock; ++i) out[i * channels_ + k] += old_out_[i];
    }
    if (fading_) {
        // next_ now holds the old responses until set_responses overwrites every one of its
        // partitions.
        std::swap(current_, next_);
        fading_ = false;
    }
}

} // namespace tools
