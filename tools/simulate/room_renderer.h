// Turns a mono source into what each microphone hears in a reverberant room, by convolving it
// with the room's responses; those of a source that moves are computed afresh every step.
#ifndef TOOLS_ROOM_RENDERER_H
#define TOOLS_ROOM_RENDERER_H

#include <functional>
#include <memory>
#include <vector>

#include "block_renderer.h"
#include "partitioned_convolver.h"
#include "room_response.h"
#include "source_signal.h"

namespace tools {

// Where the source stands at time t seconds, in the room's coordinates.
using PlaceAt = std::function<Vec3(double t)>;

class RoomRenderer : public BlockRenderer {
public:
    RoomRenderer(MonoSource &source, std::shared_ptr<const RoomResponse> response, PlaceAt place,
                 bool moves);
    bool next(std::vector<float> &block) override;

private:
    void convolve_step(std::int64_t first, float *out);

    MonoSource &source_;
    std::shared_ptr<const RoomResponse> response_;
    PlaceAt place_;
    bool moves_;
    std::size_t channels_;
    PartitionedConvolver convolver_;
    std::int64_t next_frame_ = 0;
    std::vector<float> step_;
    Vec3 heard_from_;
    std::vector<std::vector<float>> responses_;
};

} // namespace tools

#endif
