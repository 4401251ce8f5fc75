#include "camera.h"

#include <algorithm>
#include <cmath>

#include "stream_error.h"

namespace ssl_stream {

namespace {
constexpr double kPi = 3.14159265358979323846;
double radians(double degrees) { return degrees * kPi / 180; }

// -180..180.
double wrapped(double degrees) {
    const double a = std::remainder(degrees, 360.0);
    return a == 180 ? -180 : a;
}

// Half the picture's width from the centre out, at the lens's `off_axis_deg`, as a share of it.
double share_from_centre(const Camera &camera, double off_axis_deg) {
    if (camera.lens == Lens::panorama) return off_axis_deg / 180;
    const double half_fov = radians(camera.fov_deg / 2);
    const double edge = std::tan(half_fov);
    // Behind the lens's plane the tangent turns over: such a talker is at the nearer edge.
    const double reach = std::clamp(radians(off_axis_deg), -kPi / 2 + 1e-6, kPi / 2 - 1e-6);
    return std::clamp(std::tan(reach) / edge, -1.0, 1.0);
}
} // namespace

Lens parse_lens(const std::string &word) {
    if (word == lens_word(Lens::rectilinear)) return Lens::rectilinear;
    if (word == lens_word(Lens::panorama)) return Lens::panorama;
    throw StreamError("unknown lens '" + word + "' (use rectilinear or panorama)");
}

const char *lens_word(Lens lens) { return lens == Lens::rectilinear ? "rectilinear" : "panorama"; }

double picture_x(const Camera &camera, double angle_deg) {
    const double half = camera.width / 2.0;
    const double share = share_from_centre(camera, wrapped(angle_deg - camera.array_offset_deg));
    return camera.mirror ? half + half * share : half - half * share;
}

} // namespace ssl_stream
