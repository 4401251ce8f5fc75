// The impulse response from a point in a reverberant shoebox room to each microphone: every
// mirror image up to a count we can afford, as a spherical wave over its exact path, and past
// them a diffuse tail that decays at the room's rate from the images' level.
#ifndef TOOLS_ROOM_RESPONSE_H
#define TOOLS_ROOM_RESPONSE_H

#include <cstddef>
#include <vector>

#include "array_geometry.h"
#include "fractional_delay.h"

namespace tools {

// Walls alike, absorbing what gives the room its reverberation time.
struct ReverberantRoom {
    Vec3 size;     // metres; walls at 0 and size on each axis
    double rt60_s; // time for the sound to fall by 60 dB
};

// The pressure each wall reflects, by Eyring's formula.
double eyring_reflection(const ReverberantRoom &room, double sound_speed);

class RoomResponse {
public:
    // Sample 0 of every response lies kLead samples before the direct sound reaches a point
    // `direct_distance` metres from the source; the tail's noise is drawn from `tail_seed`.
    RoomResponse(const ReverberantRoom &room, std::vector<Vec3> mics, double sound_speed,
                 int sample_rate, double direct_distance, unsigned tail_seed);

    static constexpr int kLead = FractionalDelay::kHalfWidth;

    std::size_t length() const { return length_; }
    std::size_t channels() const { return mics_.size(); }

    // The responses from a source at `source`, one per microphone, scaled so that the direct
    // sound at `direct_distance` has gain 1.
    void responses(Vec3 source, std::vector<std::vector<float>> &out) const;

private:
    void add_tail(std::vector<std::vector<float>> &out) const;

    ReverberantRoom room_;
    std::vector<Vec3> mics_;
    Vec3 centre_;
    double sound_speed_;
    double rate_;
    double direct_distance_;
    double start_s_;          // the time of sample 0 after the sound leaves the source
    double reflection_;
    double image_reach_;      // metres: images farther from the centre are left to the tail
    std::size_t length_;
    std::size_t tail_start_;
    std::vector<std::vector<float>> tail_; // a diffuse field decaying at the room's rate, per microphone
    FractionalDelay impulse_;
};

} // namespace tools

#endif
