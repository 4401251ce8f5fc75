#include "room_response.h"

#include <algorithm>
#include <cmath>

#include "diffuse_noise.h"

namespace tools {

namespace {
constexpr double kPi = 3.14159265358979323846;
// Images of the source up to about this many: past them the field is diffuse anyway, and a
// walking talker's responses are computed afresh every block.
constexpr double kMostImages = 8000;
// Images heard this far away are late in a dense field: split between their two nearest
// samples rather than band-limited, at a tenth of the cost.
constexpr double kBandLimitedWithin_m = 20.0;
// The images' level is measured over the second half of their reach.
constexpr double kLevelFrom = 0.5;
const double kDecay60 = 3.0 * std::log(10.0); // amplitude falls by e^-kDecay60 in 60 dB

double image_coordinate(int m, double s, double length) {
    return m % 2 == 0 ? m * length + s : (m + 1) * length - s;
}

void add_between_samples(float *out, std::int64_t length, double x, double gain) {
    const double base = std::floor(x);
    const auto i = static_cast<std::int64_t>(base);
    const double later = x - base;
    if (i >= 0 && i < length) out[i] += static_cast<float>(gain * (1.0 - later));
    if (i + 1 >= 0 && i + 1 < length) out[i + 1] += static_cast<float>(gain * later);
}

double volume(Vec3 s) { return s.x * s.y * s.z; }
double surface(Vec3 s) { return 2 * (s.x * s.y + s.y * s.z + s.x * s.z); }
} // namespace

double eyring_reflection(const ReverberantRoom &room, double sound_speed) {
    // T = 24 ln10 V / (-c S ln(1 - a)), and the pressure reflected is sqrt(1 - a).
    const double log_kept = -24 * std::log(10.0) * volume(room.size) /
                            (sound_speed * surface(room.size) * room.rt60_s);
    return std::exp(log_kept / 2);
}

RoomResponse::RoomResponse(const ReverberantRoom &room, std::vector<Vec3> mics,
                           double sound_speed, int sample_rate, double direct_distance,
                           unsigned tail_seed)
    : room_(room), mics_(std::move(mics)), sound_speed_(sound_speed), rate_(sample_rate),
      direct_distance_(direct_distance),
      start_s_(direct_distance / sound_speed - kLead / static_cast<double>(sample_rate)),
      reflection_(eyring_reflection(room, sound_speed)),
      length_(static_cast<std::size_t>(std::ceil(room.rt60_s * sample_rate)) + 2 * kLead) {
    for (const Vec3 &m : mics_) centre_ = centre_ + (1.0 / static_cast<double>(mics_.size())) * m;
    // One image per room volume on average: a sphere that holds the images we afford.
    const double affordable = std::cbrt(3 * volume(room.size) * kMostImages / (4 * kPi));
    const double response_reach = (start_s_ + static_cast<double>(length_) / rate_) * sound_speed;
    image_reach_ = std::min(affordable, response_reach);
    tail_start_ = static_cast<std::size_t>(
        std::max(0.0, (image_reach_ / sound_speed - start_s_) * rate_));
    // The late field arrives from all round: as coherent between microphones as a diffuse field.
    std::vector<Vec3> around;
    for (const Vec3 &m : mics_) around.push_back(m - centre_);
    DiffuseNoise field(around, sound_speed, sample_rate, static_cast<std::int64_t>(length_),
                       tail_seed, NoiseSpectrum::flat);
    tail_.assign(mics_.size(), std::vector<float>(length_, 0.0f));
    const double decay_per_sample = kDecay60 / (room.rt60_s * rate_);
    std::vector<float> block;
    for (std::size_t n = 0; field.next(block);) {
        for (std::size_t i = 0; i < block.size(); i += mics_.size(), ++n) {
            if (n < tail_start_) continue;
            const double envelope = std::exp(-decay_per_sample * static_cast<double>(n));
            for (std::size_t m = 0; m < mics_.size(); ++m)
                tail_[m][n] = static_cast<float>(envelope * block[i + m]);
        }
    }
}

void RoomResponse::responses(Vec3 source, std::vector<std::vector<float>> &out) const {
    out.assign(mics_.size(), std::vector<float>(length_, 0.0f));
    const Vec3 size = room_.size;
    const int mx = static_cast<int>(std::ceil(image_reach_ / size.x)) + 1;
    const int my = static_cast<int>(std::ceil(image_reach_ / size.y)) + 1;
    const int mz = static_cast<int>(std::ceil(image_reach_ / size.z)) + 1;
    const auto length = static_cast<std::int64_t>(length_);
    std::vector<double> reflected(static_cast<std::size_t>(mx + my + mz) + 1, 1.0);
    for (std::size_t n = 1; n < reflected.size(); ++n) reflected[n] = reflected[n - 1] * reflection_;
    for (int i = -mx; i <= mx; ++i) {
        for (int j = -my; j <= my; ++j) {
            for (int k = -mz; k <= mz; ++k) {
                const Vec3 image{image_coordinate(i, source.x, size.x),
                                 image_coordinate(j, source.y, size.y),
                                 image_coordinate(k, source.z, size.z)};
                if (norm(image - centre_) > image_reach_) continue;
                const double gain =
                    reflected[static_cast<std::size_t>(std::abs(i) + std::abs(j) + std::abs(k))] *
                    direct_distance_;
                for (std::size_t m = 0; m < mics_.size(); ++m) {
                    const double path = norm(image - mics_[m]);
                    const double at = (path / sound_speed_ - start_s_) * rate_;
                    if (path <= kBandLimitedWithin_m)
                        impulse_.add_impulse(out[m].data(), length, at, gain / path);
                    else
                        add_between_samples(out[m].data(), length, at, gain / path);
                }
            }
        }
    }
    add_tail(out);
}

// The tail takes over where the images stop, at the level their last stretch had.
void RoomResponse::add_tail(std::vector<std::vector<float>> &out) const {
    const auto from = static_cast<std::size_t>(kLevelFrom * static_cast<double>(tail_start_));
    if (tail_start_ >= length_ || from >= tail_start_) return;
    double images = 0.0, envelope = 0.0;
    const double decay_per_sample = kDecay60 / (room_.rt60_s * rate_);
    for (std::size_t n = from; n < tail_start_; ++n)
        envelope += std::exp(-2 * decay_per_sample * static_cast<double>(n));
    for (const std::vector<float> &h : out)
        for (std::size_t n = from; n < tail_start_; ++n) images += static_cast<double>(h[n]) * h[n];
    const auto level = static_cast<float>(
        std::sqrt(images / (envelope * static_cast<double>(out.size()))));
    for (std::size_t m = 0; m < out.size(); ++m)
        for (std::size_t n = tail_start_; n < length_; ++n) out[m][n] += level * tail_[m][n];
}

} // namespace tools
