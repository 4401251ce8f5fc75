/*
 * Declares the locate tool's command line over a LocateOptions and checks the combinations the
 * parser cannot express. Each option is bound directly to a field. Values are limited to the
 * library's ranges or to fixed word lists. Options that refine another are tied to it with needs
 * or excludes. check_input_choice runs after parsing to catch what remains, and the array and
 * framing options are added by their own helpers.
 */
#include "locate_options.h"

#include "tool_error.h"

namespace tools {

void add_locate_options(CLI::App &app, LocateOptions &options) {
    app.description("Finds where the sound in a 2- or 4-channel recording, stream or capture device "
                    "came from, one row per decision window (per frame with --mode delays).");
    auto *file = app.add_option("FILE", options.file,
                                "Recording (WAV, FLAC, ...); - reads standard input");
    // Giving both FILE and --device is a parse error.
    auto *device = app.add_option("--device", options.device,
                                  "Capture from this ALSA PCM (hw:1,0, default, ...)")
                       ->excludes(file);
    // The rate and channel count describe only a capture device, so both need --device. The
    // channel count is limited to 2 or 4.
    app.add_option("--rate", options.rate, "Sample rate of --device")
        ->check(CLI::PositiveNumber)
        ->needs(device)
        ->capture_default_str();
    app.add_option("--channels", options.channels, "Channels of --device")
        ->check(CLI::IsMember({2, 4}))
        ->needs(device)
        ->capture_default_str();
    // Raw samples come only through standard input, so this option cannot be combined with a
    // device.
    auto *raw_rate = app.add_option("--raw-rate", options.raw_rate,
                                    "Standard input is raw signed 16-bit samples at this rate")
                         ->check(CLI::PositiveNumber)
                         ->excludes(device);
    app.add_option("--raw-channels", options.raw_channels, "Channels of the raw samples")
        ->check(CLI::IsMember({2, 4}))
        ->excludes(device)
        ->needs(raw_rate);
    // This is set after --raw-channels exists, so the two options need each other: neither can be
    // given alone.
    raw_rate->needs("--raw-channels");
    app.add_option("--seconds", options.seconds, "Stop after this many seconds of audio")
        ->check(positive_number());
    add_array_options(app, options.array);
    app.add_option("--gate", options.gate_db, "Level gate in dB relative to full scale")
        ->check(CLI::Range(ssl_stream::kGateDb.lowest, ssl_stream::kGateDb.highest))
        ->capture_default_str();
    app.add_option("--frames", options.frames, "Frames of 128 samples per decision")
        ->check(CLI::Range(ssl_stream::kFramesPerDecision.lowest, ssl_stream::kFramesPerDecision.highest))
        ->capture_default_str();
    app.add_option("--mode", options.mode, "direction: angles; delays: per-frame delays")
        ->check(CLI::IsMember({"direction", "delays"}))
        ->capture_default_str();
    app.add_option("--format", options.format, "Output form; jsonl is one object per line")
        ->check(CLI::IsMember({"table", "csv", "json", "jsonl"}))
        ->capture_default_str();
    // This handle is passed to the framing options, so --frame can need it too.
    auto *track = app.add_flag("--track", options.track,
                               "Follow the talkers: each row also lists those known, their angles and "
                               "who is speaking");
    // The three talker settings tune only tracking, so each one needs --track.
    app.add_option("--forget", options.forget_s, "Seconds a talker not heard is kept")
        ->check(number_between(ssl_stream::kForgetS.lowest, ssl_stream::kForgetS.highest))
        ->needs(track)
        ->capture_default_str();
    app.add_option("--remember", options.remember_s,
                   "Seconds the place of a forgotten talker is kept: who speaks there gets their id")
        ->check(number_between(ssl_stream::kRememberS.lowest, ssl_stream::kRememberS.highest))
        ->needs(track)
        ->capture_default_str();
    app.add_option("--max-talkers", options.max_talkers, "Talkers known at once")
        ->check(CLI::Range(ssl_stream::kMaxTalkers.lowest, ssl_stream::kMaxTalkers.highest))
        ->needs(track)
        ->capture_default_str();
    add_framing_options(app, options.framing, track);
    auto *serve = app.add_option("--serve", options.serve,
                                 "Also show the directions live in a browser at [ADDR:]PORT (ADDR "
                                 "127.0.0.1 unless given; 0.0.0.0 for every network, with a token)");
    app.add_option("--serve-host", options.serve_hosts,
                   "A host name the live view also answers to (a proxy's, the device's DNS name); "
                   "repeatable")
        ->needs(serve);
    // ExistingFile rejects a missing path at parse time.
    app.add_option("--serve-token-file", options.serve_token_file,
                   "Beyond loopback, the live view's token is this file's first line rather than "
                   "a new random one")
        ->check(CLI::ExistingFile)
        ->needs(serve);
}

// Enforces three rules: some input must be given, the raw options are allowed only with "-" as
// FILE, and --serve is allowed only in direction mode. For example, "--raw-rate 16000 rec.wav" is
// rejected.
void check_input_choice(const LocateOptions &options) {
    if (options.file.empty() && options.device.empty())
        throw ToolError("give a FILE, - for standard input, or --device");
    // The parser accepts only positive rates, so a value above the default 0 means --raw-rate was
    // given.
    if (options.raw_rate > 0 && options.file != kStdinName)
        throw ToolError("--raw-rate and --raw-channels describe standard input: give - as the FILE");
    // The mode must be exactly "direction" whenever --serve was given.
    if (!options.serve.empty() && options.mode != "direction")
        throw ToolError("--serve shows directions: it needs --mode direction");
}

} // namespace tools
