/*
 * Registers the command-line options that turn framing on and builds the camera and framing
 * director from what was parsed. add_framing_options binds each option straight into a
 * FramingOptions, checking the picture text against a pattern and the library's size limits.
 * framing_camera and framing_director read those fields after parsing, so they rely on the parser
 * having already accepted the picture text. Every option except --frame needs --frame, and --frame
 * in turn needs the track option.
 */
#include "framing_options.h"

#include <regex>

#include "cli.h"
#include "tool_error.h"

namespace tools {

namespace {
using ssl_stream::OptionRange;

// The library's limits on one picture side, in whole pixels; the width and the height must each
// fall between them.
constexpr int kLargestSide = static_cast<int>(ssl_stream::kPictureSide.highest);
constexpr int kSmallestSide = static_cast<int>(ssl_stream::kPictureSide.lowest);

// Built once on first use and shared by the parse-time check and by framing_camera, so both read
// the same two groups. Each side is 1 to 6 digits with no leading zero, so stoi never sees more
// than 999999 and cannot overflow an int.
const std::regex &picture_pattern() {
    static const std::regex pattern("([1-9][0-9]{0,5})x([1-9][0-9]{0,5})");
    return pattern;
}

// CLI11 treats an empty result as valid and any other text as the error to show. For example,
// "640x480" passes when both sides are in range, while "640x0" and "640X480" fail the pattern
// itself.
std::string picture_problem(const std::string &text) {
    const auto fits = [](const std::string &side) {
        return std::stoi(side) >= kSmallestSide && std::stoi(side) <= kLargestSide;
    };
    std::smatch m;
    // Short-circuiting means the range checks run only after a full match, so m[1] and m[2] always
    // hold digits when stoi reads them.
    if (!std::regex_match(text, m, picture_pattern()) || !fits(m[1]) || !fits(m[2]))
        return "a picture size is WIDTHxHEIGHT, each " + std::to_string(kSmallestSide) + " to " +
               std::to_string(kLargestSide) + " pixels: " + text;
    return "";
}

// Adds a double option whose value must lie within the library's range for it, and shows its
// default value in the help.
CLI::Option *add_number(CLI::App &app, const char *name, double &value, OptionRange range, const char *help) {
    return app.add_option(name, value, help)->check(number_between(range.lowest, range.highest))->capture_default_str();
}
} // namespace

void add_framing_options(CLI::App &app, FramingOptions &options, CLI::Option *track) {
    auto *frame = app.add_option("--frame", options.picture,
                                 "Also frame whoever is talking in a WxH picture: each row gets the "
                                 "crop, its shot and whom it shows")
                      ->check(CLI::Validator(picture_problem, "WxH"))
                      ->needs(track);
    // Each option passed through this lambda needs --frame, so setting any of them without a
    // picture is a parse error.
    const auto framing = [frame](CLI::Option *option) { option->needs(frame); };
    framing(app.add_option("--lens", options.lens, "The camera's lens")
                ->check(CLI::IsMember({"rectilinear", "panorama"}))
                ->capture_default_str());
    framing(add_number(app, "--fov", options.camera.fov_deg, ssl_stream::kFovDeg,
                       "Horizontal field of view of a rectilinear lens, degrees"));
    framing(add_number(app, "--array-offset", options.camera.array_offset_deg, ssl_stream::kArrayOffsetDeg,
                       "The array's angle that looks along the lens's axis, degrees"));
    framing(app.add_flag("--mirror", options.camera.mirror, "Microphone 0 is on the picture's right"));
    framing(add_number(app, "--max-zoom", options.rules.max_zoom, ssl_stream::kMaxZoom,
                       "How far the speaker shot zooms in"));
    framing(add_number(app, "--reaction", options.rules.reaction_s, ssl_stream::kReactionS,
                       "Seconds of speech before the camera goes to a new speaker"));
    framing(add_number(app, "--hold", options.rules.hold_s, ssl_stream::kHoldS, "Least seconds on a shot"));
    framing(add_number(app, "--pair-within", options.rules.pair_within_s, ssl_stream::kPairWithinS,
                       "Two people whose turns alternate this many seconds apart share a shot"));
    framing(add_number(app, "--group-after", options.rules.group_after_s, ssl_stream::kGroupAfterS,
                       "Seconds with no one holding the floor before everyone known is shown"));
}

// An empty picture means --frame was not given. Otherwise the text has already passed
// picture_problem, so this match succeeds without a check. For example, "1920x1080" gives a width
// of 1920 and a height of 1080. The parser has limited the lens word to "rectilinear" or
// "panorama" before parse_lens sees it.
std::optional<ssl_stream::Camera> framing_camera(const FramingOptions &options) {
    if (options.picture.empty()) return std::nullopt;
    std::smatch m;
    std::regex_match(options.picture, m, picture_pattern());
    ssl_stream::Camera camera = options.camera;
    camera.width = std::stoi(m[1]);
    camera.height = std::stoi(m[2]);
    camera.lens = ssl_stream::parse_lens(options.lens);
    return camera;
}

std::optional<ssl_stream::FramingDirector> framing_director(const FramingOptions &options) {
    const auto camera = framing_camera(options);
    if (!camera) return std::nullopt;
    // The division is done in double, so 1920x1080 gives about 1.778 rather than the integer 1.
    return ssl_stream::FramingDirector(*camera, options.rules, double(camera->width) / camera->height);
}

} // namespace tools
