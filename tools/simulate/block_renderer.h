// What each sound of a scene gives: what every microphone hears of it, block after block.
#ifndef TOOLS_BLOCK_RENDERER_H
#define TOOLS_BLOCK_RENDERER_H

#include <cstdint>
#include <vector>

namespace tools {

class BlockRenderer {
public:
    static constexpr std::int64_t kBlockFrames = 4096;

    virtual ~BlockRenderer() = default;
    // The next block of kBlockFrames frames (fewer at the end), interleaved, one channel per
    // microphone; false once the sound is done.
    virtual bool next(std::vector<float> &block) = 0;
};

} // namespace tools

#endif
