// Where a talker's angle lands in the picture the camera takes: its lens, how the array sits
// against it, and the picture's size.
#ifndef SSL_STREAM_CAMERA_H
#define SSL_STREAM_CAMERA_H

#include <string>

#include "stream_settings.h"

namespace ssl_stream {

enum class Lens { rectilinear, panorama };

// A StreamError names the accepted words.
Lens parse_lens(const std::string &word);
const char *lens_word(Lens lens);

struct Camera {
    int width = 3840; // the source picture, pixels
    int height = 2160;
    Lens lens = Lens::rectilinear;
    double fov_deg = 90;         // horizontal, of a rectilinear lens
    double array_offset_deg = 0; // the array's angle that looks along the lens's axis
    bool mirror = false;         // microphone 0 on the picture's right
};

// A picture's width or height, pixels: beyond any sensor, and well within an int's even pixels.
constexpr OptionRange kPictureSide{2, 1 << 16};
// The horizontal field of view a rectilinear lens may have: wider is no longer rectilinear.
constexpr OptionRange kFovDeg{10, 170};
// Once round either way: the array turned any way against the lens.
constexpr OptionRange kArrayOffsetDeg{-360, 360};

// The picture column, in pixels, where a talker at the library's `angle_deg` stands: positive
// angles on the left. Beyond a rectilinear lens's view, the nearer edge.
double picture_x(const Camera &camera, double angle_deg);

} // namespace ssl_stream

#endif
