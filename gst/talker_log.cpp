#include "talker_log.h"

namespace iaassl_gst {

namespace {
// Far longer than any video lags its audio in a pipeline, and a few hundred windows at most.
constexpr GstClockTime kKept = 30 * GST_SECOND;
} // namespace

void TalkerLog::add(GstClockTime running_end, const std::vector<ssl_stream::Talker> &talkers) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // A window from before the newest belongs to a new segment: the older ones no longer apply.
    if (!windows_.empty() && running_end < windows_.back().running_end) windows_.clear();
    windows_.push_back({running_end, talkers});
    while (windows_.front().running_end + kKept < running_end) windows_.pop_front();
}

std::vector<LoggedWindow> TalkerLog::between(GstClockTime after, GstClockTime until) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<LoggedWindow> found;
    for (const auto &w : windows_)
        if ((!GST_CLOCK_TIME_IS_VALID(after) || w.running_end > after) && w.running_end <= until) found.push_back(w);
    return found;
}

void TalkerLog::clear() {
    const std::lock_guard<std::mutex> lock(mutex_);
    windows_.clear();
}

} // namespace iaassl_gst
