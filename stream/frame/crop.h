// A crop of the source picture in the output's aspect ratio: where it sits and how wide, and
// the whole pixels it comes to.
#ifndef SSL_STREAM_CROP_H
#define SSL_STREAM_CROP_H

#include "camera.h"

namespace ssl_stream {

// Whole pixels, each an even number so that subsampled chroma keeps its place.
struct Crop {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

inline bool operator==(const Crop &a, const Crop &b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
inline bool operator!=(const Crop &a, const Crop &b) { return !(a == b); }

// A crop before rounding: its centre column and width; vertically it is centred.
struct View {
    double centre = 0;
    double width = 0;
};

class CropFrame {
public:
    // `aspect` is the output's width over its height.
    CropFrame(const Camera &camera, double aspect);

    // The widest view of the aspect the picture holds, centred: the whole room.
    View room() const;
    // The view centred between `left` and `right` that holds both and is at least
    // `least_width` wide, as wide as the room at most and moved inside the picture.
    View spanning(double left, double right, double least_width) const;
    Crop pixels(const View &view) const;

private:
    double picture_width_;
    double picture_height_;
    double aspect_;
};

} // namespace ssl_stream

#endif
