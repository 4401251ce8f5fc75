// The options that frame each window for a picture: its size, the camera and the director's
// rules, under the names the GStreamer element gives its properties.
#ifndef TOOLS_FRAMING_OPTIONS_H
#define TOOLS_FRAMING_OPTIONS_H

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "frame/framing_director.h"

namespace tools {

struct FramingOptions {
    std::string picture; // WxH; empty for no framing
    std::string lens = ssl_stream::lens_word(ssl_stream::Camera{}.lens);
    ssl_stream::Camera camera;
    ssl_stream::FramingRules rules;
};

// Every framing option needs `track` and, but for --frame itself, --frame.
void add_framing_options(CLI::App &app, FramingOptions &options, CLI::Option *track);

// The camera of the options, with the picture's size; none without --frame.
std::optional<ssl_stream::Camera> framing_camera(const FramingOptions &options);
// The director for the options, none without --frame. Its crops keep the picture's own shape.
std::optional<ssl_stream::FramingDirector> framing_director(const FramingOptions &options);

} // namespace tools

#endif
