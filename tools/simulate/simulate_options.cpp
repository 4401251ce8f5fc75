/*
 * Registers the simulate tool's command-line options on a CLI11 app, binding each one to a field
 * of SimulateOptions so that parsing fills that struct in place; the struct must therefore outlive
 * the parse. The options describe one of two scenes. One is a single source set by --source,
 * --angle and --angle-end. The other is a meeting of --talker entries, each taking three values,
 * with every occurrence kept in order, plus --noise-source and --diffuse-noise. Exclusions make
 * CLI11 reject any mix of the two. Reverberation likewise comes either from --absorption and
 * --order or from --rt60, which needs --room, and --array-at in turn needs --rt60.
 */
#include "simulate_options.h"

namespace tools {

namespace {
// Beyond these the noise swamps the signal's every bit, or vanishes below any sample's.
constexpr double kLowestSnr_db = -100;
constexpr double kHighestSnr_db = 200;
// Shorter than a room's first echoes; longer than any hall's.
constexpr double kShortestRt60_s = 0.05;
constexpr double kLongestRt60_s = 5.0;
} // namespace

void add_simulate_options(CLI::App &app, SimulateOptions &options) {
    app.description("Renders what a microphone array hears from one far-off source, and the "
                    "source's true direction over time.");
    app.add_option("-o,--output", options.output, "Recording to write: WAV, or FLAC by its name")
        ->required();
    app.add_flag("--float", options.float_samples, "32-bit floating-point samples (WAV only)");
    app.add_option("--truth", options.truth, "CSV of time_s,angle to write");
    add_array_options(app, options.array);
    // Only 2 or 4 are accepted, and capture_default_str puts the struct's default of 4 into the
    // help text.
    app.add_option("--mics", options.mics, "Microphones")
        ->check(CLI::IsMember({2, 4}))
        ->capture_default_str();
    // The pointer is kept so the meeting options below can exclude the single source.
    CLI::Option *source =
        app.add_option("--source", options.source, "Mono recording, or 'noise' for white noise")
            ->capture_default_str();
    // The field stays empty when the option is not given, so the help text states the default of
    // 16000 itself instead of capturing one.
    app.add_option("--rate", options.sample_rate, "Sample rate of generated noise in Hz [16000]")
        ->check(CLI::Range(1000, 192000));
    // The upper bound is kLongestDuration_s from the header, 24 h, so a typo in the seconds is
    // rejected rather than rendered.
    app.add_option("--duration", options.duration_s,
                   "Seconds to render (at most the source's) [5; with talkers to the last's end]")
        ->check(positive_number_up_to(kLongestDuration_s));
    // Kept, along with angle_end below, so that --talker, --noise-source and --diffuse-noise can
    // each exclude it.
    CLI::Option *angle =
        app.add_option("--angle", options.angle_deg,
                       "Direction in degrees: 0 broadside (+y), +90 towards microphone 0")
            ->check(finite_number())
            ->capture_default_str();
    CLI::Option *angle_end =
        app.add_option("--angle-end", options.angle_end_deg,
                       "Direction at the end; the source moves evenly from --angle to it")
            ->check(finite_number());
    // A meeting's talkers and noise take the place of the one source and its direction.
    app.add_option("--talker", options.talkers,
                   "A talker: mono recording, folder of them (one a turn) or 'noise'; "
                   "ANGLE[..END|/DEG_PER_S][@DISTANCE[,HEIGHT]]; FROM-TO[,FROM-TO...] seconds")
        ->type_name("SOURCE WHERE TIMES")
        ->expected(3)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->excludes(source)
        ->excludes(angle)
        ->excludes(angle_end);
    // Two values: application_index applies each check to one position only, so the angle only has
    // to be finite while the SNR must lie between -100 and 200 dB.
    app.add_option("--noise-source", options.noise_source,
                   "White noise from ANGLE throughout, SNR_DB below the talkers")
        ->type_name("ANGLE SNR_DB")
        ->expected(2)
        ->check(CLI::Validator(finite_number()).application_index(0))
        ->check(number_between(kLowestSnr_db, kHighestSnr_db).application_index(1))
        ->excludes(source)
        ->excludes(angle)
        ->excludes(angle_end);
    // Optional, so leaving it out leaves snr_db empty rather than set to some default ratio.
    app.add_option("--snr", options.snr_db, "Sensor noise: signal-to-noise ratio in dB")
        ->check(number_between(kLowestSnr_db, kHighestSnr_db));
    // Exactly three values, each of which must be positive; the pointer lets --rt60 require a
    // room.
    CLI::Option *room = app.add_option("--room", options.room, "Shoebox room L W H in metres: adds reverberation")
                            ->expected(3)
                            ->check(positive_number());
    // Takes a fraction from 0 to 1, with the struct's default of 0.5 shown in the help.
    CLI::Option *absorption =
        app.add_option("--absorption", options.absorption, "Energy fraction each wall absorbs")
            ->check(number_between(0.0, 1.0))
            ->capture_default_str();
    // Limited to 0 to 10 reflections per path, since the number of image sources grows quickly
    // with the order.
    CLI::Option *order = app.add_option("--order", options.order, "Most wall reflections on one path")
                             ->check(CLI::Range(0, 10))
                             ->capture_default_str();
    // The room's own reverberation time takes the place of a wall absorption and an order.
    CLI::Option *rt60 =
        app.add_option("--rt60", options.rt60_s,
                       "Reverberation time in seconds: walls by Eyring, images and a diffuse tail")
            ->check(number_between(kShortestRt60_s, kLongestRt60_s))
            ->needs(room)
            ->excludes(absorption)
            ->excludes(order);
    // Three positive coordinates that are only accepted together with --rt60; each value is
    // checked on its own against zero.
    app.add_option("--array-at", options.array_at,
                   "The array's centre X Y Z in the --rt60 room, metres [off-centre, 1.2 m up]")
        ->expected(3)
        ->check(positive_number())
        ->needs(rt60);
    // One SNR value, excluded by a single source just as the talker options are.
    app.add_option("--diffuse-noise", options.diffuse_noise_db,
                   "Air-conditioning noise from all around, SNR_DB below the talkers")
        ->type_name("SNR_DB")
        ->check(number_between(kLowestSnr_db, kHighestSnr_db))
        ->excludes(source)
        ->excludes(angle)
        ->excludes(angle_end);
    // Defaults to 1.5 m, which the help text shows.
    app.add_option("--distance", options.distance_m, "Source distance in the room, metres")
        ->check(positive_number())
        ->capture_default_str();
    // A fixed default of 1 makes noise generated without --seed the same from one run to the next.
    app.add_option("--seed", options.seed, "Seed of generated noise")->capture_default_str();
}

} // namespace tools
