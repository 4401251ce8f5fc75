// A face's option checked against the range the tool's option of the same meaning takes, and
// refused in the words the tool's parser uses, under the face's own name for it.
#ifndef SSL_STREAM_OPTION_CHECK_H
#define SSL_STREAM_OPTION_CHECK_H

#include <string>

#include "stream_error.h"
#include "stream_settings.h"

namespace ssl_stream {

// "NAME: value V not in range LOW to HIGH".
std::string out_of_range(const char *name, double value, OptionRange range);

// `value`, or a StreamError where it lies outside `range`. Written so that NaN is out of every
// range.
template <typename Number> Number within(const char *name, Number value, OptionRange range) {
    if (!(value >= range.lowest && value <= range.highest))
        throw StreamError(out_of_range(name, static_cast<double>(value), range));
    return value;
}

// "NAME requires TRACK", for an option that only tracking reads, as the tool's needs --track.
StreamError needs_track(const std::string &name, const std::string &track);

} // namespace ssl_stream

#endif
