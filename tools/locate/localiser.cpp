/*
 * Turns the parsed options into stream settings and runs the library's window stream over a sample
 * source. run reads whole frames into one reusable buffer and feeds each one to the stream. The
 * stream calls back once for each finished row. That callback stamps live rows, asks the framing
 * director for a crop when framing is on, and hands the row to the writer. Overruns reported by
 * the source are added up between rows and reset after each row is written.
 */
#include "localiser.h"

#include "stop_request.h"
#include "wall_clock.h"

namespace tools {

using ssl_stream::kFrameSamples;

// The channel count and sample rate come from the opened input rather than the options. The
// geometry and mode words are turned into the library's enums here.
ssl_stream::StreamSettings stream_settings(const LocateOptions &options, int channels, int sample_rate) {
    ssl_stream::StreamSettings settings;
    settings.channels = channels;
    settings.sample_rate = sample_rate;
    settings.shape = ssl_stream::parse_shape(options.array.geometry);
    settings.spacing_cm = options.array.spacing_cm;
    settings.temperature_c = options.array.temperature_c;
    settings.gate_db = options.gate_db;
    settings.frames = options.frames;
    settings.mode = ssl_stream::parse_mode(options.mode);
    settings.track = options.track;
    settings.forget_s = options.forget_s;
    settings.remember_s = options.remember_s;
    settings.max_talkers = options.max_talkers;
    return settings;
}

// frame_ is sized for kFrameSamples samples of every channel. director_ is empty unless --frame
// gave a picture.
Localiser::Localiser(const LocateOptions &options, int channels, int sample_rate)
    // No receiver: the library's notes are dropped, and standard output holds the results alone.
    : stream_(stream_settings(options, channels, sample_rate), ssl_stream::NoteReceiver()),
      director_(framing_director(options.framing)), frame_(static_cast<std::size_t>(kFrameSamples * channels)) {}

// The talkers are known once the window's last sample is in: the crop is the one at that time.
ssl_stream::Framing Localiser::framed(const ssl_stream::StreamRow &row, int sample_rate) {
    // This is called only when director_ holds a value. The end time is the row's start plus one
    // row's length. For example, a start of 16000 with 4096 samples per row at 16000 Hz gives
    // 1.256 s.
    const double end_s = static_cast<double>(row.start_sample + stream_.samples_per_row()) / sample_rate;
    director_->add_window(end_s, row.talkers);
    return director_->at(end_s);
}

RunTally Localiser::run(SampleSource &input, ReportWriter &writer, std::int64_t max_samples,
                        const RunHooks &hooks) {
    const int sample_rate = stream_.settings().sample_rate;
    const bool delays_mode = stream_.settings().mode == ssl_stream::Mode::delays;
    const bool tracking = stream_.settings().track;
    RunTally tally;
    // Samples lost since the last written row; live rows show this count only when the source can
    // overrun.
    int overruns_in_row = 0;
    // The stream calls this during feed, once for each row it finishes.
    const auto write_row = [&](const ssl_stream::StreamRow &r) {
        std::optional<LiveStamp> live;
        if (input.live())
            live = LiveStamp{wall_clock_now(),
                             input.can_overrun() ? std::optional<int>(overruns_in_row) : std::nullopt};
        hooks.before_row();
        const double time_s = static_cast<double>(r.start_sample) / sample_rate;
        if (delays_mode) {
            writer.row(DelayRow{time_s, r.delays, live});
        } else {
            DirectionRow row{time_s, r.outcome, r.angle, live,
                             tracking ? std::optional(r.talkers) : std::nullopt, std::nullopt};
            if (director_) row.framing = framed(r, sample_rate);
            writer.row(row);
        }
        ++tally.rows;
        // Resetting here means each row's count covers only the losses since the row before it.
        overruns_in_row = 0;
        hooks.after_row(static_cast<double>(tally.samples) / sample_rate);
    };
    // A frame read in part never runs, and a window run in part is never reported.
    while (tally.samples + kFrameSamples <= max_samples && !stop_requested() &&
           input.read(frame_.data(), kFrameSamples) == kFrameSamples) {
        // Overruns are taken before the frame is fed, so losses found while reading a frame are
        // counted on the row that this frame completes.
        if (const int lost = input.take_overruns()) {
            overruns_in_row += lost;
            tally.overruns += lost;
            hooks.on_overrun(static_cast<double>(tally.samples) / sample_rate, tally.overruns);
        }
        tally.samples += kFrameSamples;
        stream_.feed(frame_.data(), kFrameSamples, write_row);
    }
    // finish runs even after a stop or an early end of input, so a JSON array is still closed.
    writer.finish();
    return tally;
}

} // namespace tools
