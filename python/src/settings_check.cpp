/*
 * Turns the Python module's keyword options into StreamSettings: geometry and mode words are
 * parsed, each number is passed through within against its range, and tracker options changed
 * while track is off are refused. default_options hands back StreamSettings' own defaults, so an
 * option the caller leaves alone compares equal to them.
 */
#include "settings_check.h"

#include "option_check.h"

namespace iaassl_py {

namespace {
using ssl_stream::within;

// Differs from the streaming core's error only in the hint, which names the Python keyword that
// turns tracking on.
ssl_stream::StreamError needs_track(const char *name) { return ssl_stream::needs_track(name, "track=True"); }

// Tracker settings other than the defaults without tracking were surely meant to track.
void tracker_options_need_track(const Options &options) {
    const ssl_stream::StreamSettings defaults;
    if (options.track) return;
    // An exact comparison is enough: default_options passes these same values back, so only a
    // value the caller changed differs.
    if (options.forget_s != defaults.forget_s) throw needs_track("forget_s");
    if (options.remember_s != defaults.remember_s) throw needs_track("remember_s");
    if (options.max_talkers != defaults.max_talkers) throw needs_track("max_talkers");
}
} // namespace

Options default_options() {
    const ssl_stream::StreamSettings s;
    return {ssl_stream::shape_word(s.shape), s.spacing_cm, s.temperature_c, s.gate_db, s.frames,
            ssl_stream::mode_word(s.mode), s.track, s.forget_s, s.remember_s, s.max_talkers};
}

ssl_stream::StreamSettings checked_settings(int channels, int rate, const Options &options) {
    ssl_stream::StreamSettings settings;
    settings.channels = channels;
    settings.sample_rate = rate;
    settings.shape = ssl_stream::parse_shape(options.geometry);
    settings.spacing_cm = within("spacing_cm", options.spacing_cm, ssl_stream::kSpacingCm);
    settings.temperature_c = within("temperature", options.temperature, ssl_stream::kTemperatureC);
    settings.gate_db = within("gate_db", options.gate_db, ssl_stream::kGateDb);
    settings.frames = within("frames", options.frames, ssl_stream::kFramesPerDecision);
    settings.mode = ssl_stream::parse_mode(options.mode);
    settings.forget_s = within("forget_s", options.forget_s, ssl_stream::kForgetS);
    settings.remember_s = within("remember_s", options.remember_s, ssl_stream::kRememberS);
    settings.max_talkers = within("max_talkers", options.max_talkers, ssl_stream::kMaxTalkers);
    // Runs after the range checks, so an out-of-range forget_s reports its range before it reports
    // needing track=True.
    tracker_options_need_track(options);
    settings.track = options.track;
    return settings;
}

} // namespace iaassl_py
