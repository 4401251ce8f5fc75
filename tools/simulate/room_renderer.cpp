/*
 * Feeds a source through a PartitionedConvolver one kBlock step at a time. The constructor
 * restarts the source and sets the responses for its place at time 0. next() fills each block from
 * consecutive steps, and for a moving source a step fetches new responses once it has moved at
 * least kSmallestMove_m.
 */
#include "room_renderer.h"

#include <algorithm>

namespace tools {

namespace {
constexpr auto kStep = static_cast<std::int64_t>(PartitionedConvolver::kBlock);
// A move shorter than this shifts the direct sound by less than half a sample at 16 kHz.
constexpr double kSmallestMove_m = 0.01;
} // namespace

RoomRenderer::RoomRenderer(MonoSource &source, std::shared_ptr<const RoomResponse> response,
                           PlaceAt place, bool moves)
    : source_(source), response_(std::move(response)), place_(std::move(place)), moves_(moves),
      channels_(response_->channels()), convolver_(channels_, response_->length()),
      step_(static_cast<std::size_t>(kStep)) {
    source_.restart();
    heard_from_ = place_(0.0);
    response_->responses(heard_from_, responses_);
    convolver_.set_responses(responses_);
}

void RoomRenderer::convolve_step(std::int64_t first, float *out) {
    // Step 0 keeps the responses the constructor set for time 0.
    if (moves_ && first > 0) {
        // Where the source is at the end of the step: the fade over the step reaches it there.
        const Vec3 place = place_(static_cast<double>(first + kStep) / source_.sample_rate());
        if (norm(place - heard_from_) >= kSmallestMove_m) {
            heard_from_ = place;
            response_->responses(heard_from_, responses_);
            convolver_.set_responses(responses_);
        }
    }
    // Past the source's end the step is padded with zeros: with 2500 samples, the step at 2048
    // reads 452 and zeroes the other 572.
    const std::int64_t available = std::clamp<std::int64_t>(source_.length() - first, 0, kStep);
    if (available > 0) source_.read(step_.data(), static_cast<std::size_t>(available));
    std::fill(step_.begin() + static_cast<std::ptrdiff_t>(available), step_.end(), 0.0f);
    convolver_.add_next(step_.data(), out);
}

bool RoomRenderer::next(std::vector<float> &block) {
    const std::int64_t length = source_.length();
    if (next_frame_ >= length) return false;
    const std::int64_t frames = std::min(kBlockFrames, length - next_frame_);
    // Zeroed because add_next adds into it; a full block is convolved even when fewer frames
    // remain, and the resize drops the excess.
    block.assign(static_cast<std::size_t>(kBlockFrames) * channels_, 0.0f);
    for (std::int64_t at = 0; at < kBlockFrames; at += kStep)
        convolve_step(next_frame_ + at, &block[static_cast<std::size_t>(at) * channels_]);
    block.resize(static_cast<std::size_t>(frames) * channels_);
    next_frame_ += frames;
    return true;
}

} // namespace tools
