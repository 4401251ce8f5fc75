// The talkers an iaassllocate knew after each window, by the running time at the window's end,
// for an iaasslframe in the same pipeline to read from its own streaming thread.
#ifndef IAASSL_GST_TALKER_LOG_H
#define IAASSL_GST_TALKER_LOG_H

#include <gst/gst.h>

#include <deque>
#include <mutex>
#include <vector>

#include <track/talker.h>

namespace iaassl_gst {

struct LoggedWindow {
    GstClockTime running_end;
    std::vector<ssl_stream::Talker> talkers;
};

class TalkerLog {
public:
    // Windows come in running time order; those far behind the newest are let go.
    void add(GstClockTime running_end, const std::vector<ssl_stream::Talker> &talkers);
    // The windows that ended after `after` (none: from the first kept) and by `until`, oldest first.
    std::vector<LoggedWindow> between(GstClockTime after, GstClockTime until) const;
    // A new run: running times start again.
    void clear();

private:
    mutable std::mutex mutex_;
    std::deque<LoggedWindow> windows_;
};

} // namespace iaassl_gst

#endif
