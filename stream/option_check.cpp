/*
 * Words the refusals of a face's option checks: a value outside its range, or an option that needs
 * tracking.
 */
#include "option_check.h"

#include <cstdio>

namespace ssl_stream {

namespace {
std::string number_text(double v) {
    char text[32];
    // %.15g drops trailing zeros: 25 prints as 25, 0.5 as 0.5.
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}
} // namespace

std::string out_of_range(const char *name, double value, OptionRange range) {
    return std::string(name) + ": value " + number_text(value) + " not in range " +
           number_text(range.lowest) + " to " + number_text(range.highest);
}

StreamError needs_track(const std::string &name, const std::string &track) {
    return StreamError(name + " requires " + track);
}

} // namespace ssl_stream
