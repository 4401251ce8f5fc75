/*
 * Sizes and places crops: room and spanning work in unrounded columns, and pixels turns a View
 * into whole even pixels inside the picture.
 */
#include "crop.h"

#include <algorithm>
#include <cmath>

namespace ssl_stream {

namespace {
// Rounds to the nearest even number: 1921.3 halves to 960.65, rounds to 961 and gives 1922.
int even(double pixels) { return 2 * static_cast<int>(std::lround(pixels / 2)); }
int even_floor(double pixels) { return 2 * static_cast<int>(std::floor(pixels / 2)); }
} // namespace

CropFrame::CropFrame(const Camera &camera, double aspect)
    : picture_width_(camera.width), picture_height_(camera.height), aspect_(aspect) {}

View CropFrame::room() const {
    // At 3840 by 2160, the room is 3840 wide for 16:9 and 2880 wide for 4:3.
    return {picture_width_ / 2, std::min(picture_width_, picture_height_ * aspect_)};
}

View CropFrame::spanning(double left, double right, double least_width) const {
    const double width = std::min(std::max(right - left, least_width), room().width);
    // The clamp's bounds never cross, because width is at most the room's, and the room's is at
    // most the picture's.
    const double centre = std::clamp((left + right) / 2, width / 2, picture_width_ - width / 2);
    return {centre, width};
}

Crop CropFrame::pixels(const View &view) const {
    const int picture_width = even_floor(picture_width_);
    const int picture_height = even_floor(picture_height_);
    Crop crop;
    crop.width = std::clamp(even(view.width), 2, picture_width);
    // The height follows the width through the aspect, for example 1920 / (16/9) = 1080.
    crop.height = std::clamp(even(crop.width / aspect_), 2, picture_height);
    crop.x = std::clamp(even(view.centre - crop.width / 2.0), 0, picture_width - crop.width);
    crop.y = std::clamp(even((picture_height_ - crop.height) / 2), 0, picture_height - crop.height);
    return crop;
}

} // namespace ssl_stream
