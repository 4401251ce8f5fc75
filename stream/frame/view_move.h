// How the crop goes from one view to the next: a cut for a long move, and for a short one a
// pan that eases in and out and never passes the top speed.
#ifndef SSL_STREAM_VIEW_MOVE_H
#define SSL_STREAM_VIEW_MOVE_H

#include "crop.h"

namespace ssl_stream {

class ViewMove {
public:
    // Standing still at `view`.
    explicit ViewMove(const View &view) : from_(view), to_(view) {}
    // From `from` at `start_s` to `to`, in a picture `picture_width` wide.
    ViewMove(const View &from, const View &to, double start_s, double picture_width);

    View at(double time_s) const;
    const View &target() const { return to_; }
    bool is_cut() const { return cut_; }

private:
    View from_;
    View to_;
    double start_s_ = 0;
    double duration_s_ = 0;
    bool cut_ = true;
};

} // namespace ssl_stream

#endif
