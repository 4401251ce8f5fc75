#include "view_move.h"

#include <algorithm>
#include <cmath>

#include "framing_rules.h"

namespace ssl_stream {

namespace {
// The ease in and out of a pan: its top speed, at the middle, is this many times its mean.
constexpr double kEasePeak = 1.5;

double ease(double s) { return s * s * (3 - 2 * s); }

// How far the farther edge of the crop goes.
double edge_travel(const View &from, const View &to) {
    const double left = (to.centre - to.width / 2) - (from.centre - from.width / 2);
    const double right = (to.centre + to.width / 2) - (from.centre + from.width / 2);
    return std::max(std::abs(left), std::abs(right));
}
} // namespace

ViewMove::ViewMove(const View &from, const View &to, double start_s, double picture_width)
    : from_(from), to_(to), start_s_(start_s) {
    const double travel = edge_travel(from, to);
    cut_ = travel > kCutShare * picture_width;
    if (!cut_) duration_s_ = kEasePeak * travel / (kPanSpeed * picture_width);
}

View ViewMove::at(double time_s) const {
    if (time_s < start_s_) return from_;
    if (cut_ || time_s >= start_s_ + duration_s_) return to_;
    const double e = ease((time_s - start_s_) / duration_s_);
    return {from_.centre + e * (to_.centre - from_.centre), from_.width + e * (to_.width - from_.width)};
}

} // namespace ssl_stream
