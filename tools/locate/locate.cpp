/*
 * Runs the locate tool from start to finish. It checks the input choice, opens the source, builds
 * the localiser and refuses a recording too short for a single row. It then picks the columns,
 * starts the live view if asked for, builds the writer and runs. With a live view, each row goes
 * both to the chosen output and, as a JSON line, to the viewer. Progress and overrun notes go to
 * standard error. After the run, the results stream is closed, the viewer is told the row count,
 * and a summary is printed when the run was stopped or lost samples.
 */
#include "locate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "live_view_page.h"
#include "live_view_server.h"
#include "localiser.h"
#include "own_stdout.h"
#include "progress.h"
#include "sample_source.h"
#include "stop_request.h"
#include "tool_error.h"

namespace tools {

namespace {
void note(const std::string &text) { std::fprintf(stderr, "%s: %s\n", kLocateName, text.c_str()); }

// Seconds to three decimals; for example, 2.5 gives "2.500 s".
std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

// ObjectWriter looks up column names by position, so the order here must stay fixed: the direction
// or delay columns, then the live columns, then talkers, then framing.
std::vector<std::string> columns_for(const LocateOptions &options, const Localiser &localiser,
                                     const SampleSource &input) {
    auto columns = options.mode == "delays" ? delay_columns(localiser.pairs()) : direction_columns();
    if (input.live())
        for (auto &c : live_columns(input.can_overrun())) columns.push_back(std::move(c));
    if (options.track) columns.push_back(kTalkersColumn);
    if (!options.framing.picture.empty())
        for (auto &c : framing_columns()) columns.push_back(std::move(c));
    return columns;
}

// Without --seconds there is no limit. For example, 2.5 s at 16000 Hz gives 40000 samples. 0x1p62
// is 2^62, which is well inside the int64 range, so llround cannot overflow.
std::int64_t sample_limit(const LocateOptions &options, int sample_rate) {
    constexpr auto kEndless = std::numeric_limits<std::int64_t>::max();
    if (!options.seconds) return kEndless;
    // Beyond any input there is, and beyond what a 64-bit count holds.
    const double samples = *options.seconds * sample_rate;
    return samples < 0x1p62 ? std::llround(samples) : kEndless;
}

// The name the live view shows for the input.
std::string input_name(const LocateOptions &options) {
    if (!options.device.empty()) return options.device;
    return options.file == kStdinName ? "standard input" : options.file;
}

// A late viewer's trace starts full; very short windows would make that a long replay.
constexpr std::size_t kFewestBacklogRows = 64;
// For example, rows of 0.256 s need ceil(30 / 0.256) = 118 rows to fill the history, which lies
// within these bounds.
constexpr std::size_t kMostBacklogRows = 4096;

std::unique_ptr<LiveViewServer> start_live_view(const LocateOptions &options, const Localiser &localiser,
                                                const SampleSource &input) {
    const double row_seconds = static_cast<double>(localiser.samples_per_row()) / input.sample_rate();
    const LiveViewSetup setup{input_name(options), parse_shape(options.array.geometry), input.channels(),
                              options.array.spacing_cm, row_seconds, framing_camera(options.framing)};
    const auto history_rows = static_cast<std::size_t>(std::ceil(kLiveViewHistorySeconds / row_seconds));
    const ServeAddress address = parse_serve_address(options.serve);
    ViewAccess access{address.host, address.port, options.serve_hosts,
                      view_token(address.host, options.serve_token_file)};
    // The page is built once here, from this run's setup, and the server is given the clamped
    // backlog size.
    auto view = std::make_unique<LiveViewServer>(address, std::move(access), live_view_page(setup),
        std::clamp(history_rows, kFewestBacklogRows, kMostBacklogRows));
    note("live view on " + view->url());
    return view;
}

// The audio the rows cover: a window cut short by the stop is not reported.
void summarise(const RunTally &tally, std::int64_t samples_per_row, int sample_rate) {
    // A run that ends normally with no overruns prints nothing.
    if (!stop_requested() && tally.overruns == 0) return;
    const std::string how = stop_requested() ? std::string("stopped by ") + strsignal(stop_signal())
                                             : std::string("finished");
    // For example, 10 rows of 4096 samples at 16000 Hz reports "2.560 s".
    note(how + " after " + seconds_text(static_cast<double>(tally.rows * samples_per_row) / sample_rate) +
         " of audio: " + std::to_string(tally.rows) + " rows, overruns: " +
         std::to_string(tally.overruns));
}
} // namespace

void locate(const LocateOptions &options) {
    check_input_choice(options);
    const auto input = open_source(options);
    OwnStdout results;
    Localiser localiser(options, input->channels(), input->sample_rate());
    // This is checked before any output is written or any server is started, so a short recording
    // fails with nothing left behind.
    if (const auto problem = ssl_stream::short_recording_problem(input->frames(), localiser.samples_per_row()))
        throw ToolError(*problem);
    const auto columns = columns_for(options, localiser, *input);
    // Before the header: a server that cannot start leaves no output behind.
    const auto view = options.serve.empty() ? nullptr : start_live_view(options, localiser, *input);
    auto writer = make_report_writer(options.format, results.stream(), columns);
    if (view) {
        // The file writer comes first and the viewer's writer second. Both use the same column
        // list, so the viewer gets the same objects that jsonl output would hold.
        writer = make_tee_writer(std::move(writer),
                                 make_object_line_writer(columns, [&view](const std::string &row) {
                                     view->publish(row);
                                 }));
    }
    // Stop signals are caught only for live inputs.
    if (input->live()) catch_stop_signals();
    // The total is 0 when the source does not report its length.
    const double total = input->frames() ? static_cast<double>(*input->frames()) / input->sample_rate() : 0;
    Progress progress(total, stderr_is_terminal(), results.is_terminal());
    const RunHooks hooks{
        [&] { progress.before_row(); },
        [&](double seconds) { progress.update(seconds); },
        [&](double seconds, int total_overruns) {
            note("overrun at " + seconds_text(seconds) + " of audio: samples lost (" +
                 std::to_string(total_overruns) + " so far)");
        }};
    const RunTally tally = localiser.run(*input, *writer, sample_limit(options, input->sample_rate()), hooks);
    // The results are closed before the viewer is told that the run has ended.
    results.close();
    if (view) view->end(tally.rows);
    summarise(tally, localiser.samples_per_row(), input->sample_rate());
}

} // namespace tools
