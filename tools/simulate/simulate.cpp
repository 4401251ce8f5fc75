/*
 * Renders a simulated array recording to a sound file, plus an optional truth CSV. simulate picks
 * either one source or a meeting of talkers with optional point and diffuse noise. Both build a
 * Stage, a Path per sound and a maker returning a fresh BlockRenderer: a Renderer driven by
 * arrivals, or a RoomRenderer convolving with a RoomResponse. A Scene mixes the voices at their
 * gains without holding the recording, so each measurement is a full pass: mean power for noise
 * levels, the peak for scaling, then the write. Makers and scenes keep options, stage and sources
 * by reference, so these must outlive every pass.
 */
#include "simulate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "diffuse_noise.h"
#include "meeting.h"
#include "renderer.h"
#include "room_renderer.h"
#include "sound_file.h"
#include "source_signal.h"
#include "tool_error.h"

namespace tools {

using ssl_sound::SampleFormat;
using ssl_sound::SoundWriter;
using ssl_sound::ensure_room_for;

namespace {
// Headroom, so that sensor noise on top of the peak does not clip.
constexpr double kPeak = 0.5;
// Truth rows are written every 10 ms.
constexpr double kTruthStep_s = 0.01;

// The angle moves linearly from start to end over duration: start 0, end 90 and duration 10 give
// at(5) = 45. at(t) is not clamped outside 0..duration.
struct Track {
    double start;
    double end;
    double duration;
    double at(double t) const { return start + (end - start) * t / duration; }
};

// The rate of generated noise when --rate is absent.
constexpr int kNoiseRate = 16000;
// The source name that selects generated noise instead of a file.
constexpr char kNoise[] = "noise";

SampleFormat sample_format(const SimulateOptions &o) {
    return o.float_samples ? SampleFormat::float32 : SampleFormat::pcm16;
}

// Resampling is not ours to do: the recording keeps the source's rate.
void refuse_rate_with_files(const SimulateOptions &o) {
    // Any --rate at all is refused once a file is involved.
    if (o.sample_rate) throw ToolError("--rate applies to generated noise; the source sets the rate");
}

// The length is truncated from duration times rate, so 0.00005 s at 16000 Hz gives 0.8 and then 0
// samples, which is refused here.
void refuse_shorter_than_a_sample(std::int64_t length, double duration_s, int sample_rate) {
    if (length < 1)
        throw ToolError("--duration " + CLI::detail::to_string(duration_s) +
                        " s is shorter than one sample at " + std::to_string(sample_rate) + " Hz");
}

std::unique_ptr<MonoSource> open_source(const SimulateOptions &o) {
    const double duration = o.duration_s.value_or(kDefaultDuration_s);
    if (o.source == kNoise) {
        const int rate = o.sample_rate.value_or(kNoiseRate);
        // Generated noise lasts duration × rate samples, truncated; a file is opened for at most
        // `duration`.
        return noise_source(rate, static_cast<std::int64_t>(duration * rate), o.seed);
    }
    refuse_rate_with_files(o);
    return file_source(o.source, duration);
}

// How a sound's direction changes: its angle in degrees at time t seconds.
using AngleAt = std::function<double(double t)>;

ArrivalsAt arrivals_for(const SimulateOptions &o, const AngleAt &angle_at, double duration,
                        double sound_speed) {
    // Without a room, each call gives one arrival built from the direction at t.
    if (o.room.empty()) {
        return [angle_at](double t, std::vector<Arrival> &out) {
            out.assign(1, Arrival{1.0, 0.0, direction_of(angle_at(t))});
        };
    }
    const Room room{{o.room[0], o.room[1], o.room[2]}, o.absorption, o.order};
    const Vec3 centre = array_centre_in(room);
    // The source walks an arc around the array, which can leave the room between its ends.
    for (int step = 0; step <= 100; ++step) {
        const Vec3 s = centre + o.distance_m * direction_of(angle_at(duration * step / 100));
        if (s.x <= 0 || s.y <= 0 || s.x >= room.size.x || s.y >= room.size.y)
            throw ToolError("a source " + CLI::detail::to_string(o.distance_m) +
                            " m away leaves the room");
    }
    // The source moves slowly: its images need refreshing only now and then.
    auto last = std::make_shared<double>(-1.0);
    // The lambda copies its captures and is not mutable, so the time and arrivals it updates live
    // behind shared pointers, which every copy of the std::function also shares.
    auto cached = std::make_shared<std::vector<Arrival>>();
    return [=](double t, std::vector<Arrival> &out) {
        // Images are recomputed on the first call or once at least 2 ms have passed: calls at 0,
        // 0.001 and 0.0025 s recompute at 0 and 0.0025 only.
        if (*last < 0 || t - *last >= 0.002) {
            room_arrivals(room, centre + o.distance_m * direction_of(angle_at(t)), centre,
                          sound_speed, *cached);
            *last = t;
        }
        out = *cached;
    };
}

double latest_arrival_for(const SimulateOptions &o, double sound_speed) {
    // Without a room only the direct sound arrives, so nothing comes later.
    if (o.room.empty()) return 0.0;
    const Room room{{o.room[0], o.room[1], o.room[2]}, o.absorption, o.order};
    return latest_arrival_s(room, sound_speed);
}

// Where the sounds are heard: the array, and the reverberant room around it when there is one.
struct Stage {
    double sound_speed;
    // Offsets from the array's centre, in metres, since the spacing is converted from centimetres.
    std::vector<Vec3> mics; // around the array's centre
    std::optional<ReverberantRoom> room;
    Vec3 centre;            // in the reverberant room
};

Stage stage_of(const SimulateOptions &o) {
    Stage stage{speed_of_sound(o.array.temperature_c),
                mic_positions({parse_shape(o.array.geometry), o.array.spacing_cm / 100.0, o.mics}),
                std::nullopt, {}};
    // Without --rt60 there is no reverberant room, and the centre stays at its default.
    if (!o.rt60_s) return stage;
    stage.room = ReverberantRoom{{o.room[0], o.room[1], o.room[2]}, *o.rt60_s};
    stage.centre = o.array_at.empty() ? array_centre_in(Room{stage.room->size})
                                      : Vec3{o.array_at[0], o.array_at[1], o.array_at[2]};
    // Each microphone is placed at centre plus offset and must clear the walls tested here, or the
    // run stops.
    for (const Vec3 &m : stage.mics) {
        const Vec3 at = stage.centre + m;
        if (at.x >= stage.room->size.x || at.y >= stage.room->size.y || at.z >= stage.room->size.z ||
            at.x <= 0 || at.y <= 0)
            throw ToolError("--array-at: the array does not fit in the room there");
    }
    return stage;
}

// How a sound moves around the array: its angle, whether that changes, and in a reverberant
// room its horizontal distance and height.
struct Path {
    AngleAt angle_at;
    bool moves;
    double distance_m;
    std::optional<double> height_m;
};

// Strict comparisons: a point on a wall counts as outside.
bool inside(Vec3 p, Vec3 size) {
    return p.x > 0 && p.y > 0 && p.z > 0 && p.x < size.x && p.y < size.y && p.z < size.z;
}

PlaceAt place_in_room(const Stage &stage, const Path &path, double duration) {
    // Without its own height, the source stands level with the array's centre.
    const double height = path.height_m.value_or(stage.centre.z);
    // Copied to locals so that the returned lambda owns its values rather than pointing into stage
    // or path.
    const Vec3 centre = stage.centre;
    const double distance = path.distance_m;
    const AngleAt angle_at = path.angle_at;
    PlaceAt place = [=](double t) {
        const Vec3 across = centre + distance * direction_of(angle_at(t));
        return Vec3{across.x, across.y, height};
    };
    for (int step = 0; step <= 100; ++step)
        if (!inside(place(duration * step / 100), stage.room->size))
            throw ToolError("a source " + CLI::detail::to_string(distance) + " m away at " +
                            CLI::detail::to_string(height) + " m up leaves the room");
    return place;
}

// Makes, for each pass over the scene, what the array hears of one sound.
using RendererMaker = std::function<std::unique_ptr<BlockRenderer>()>;

RendererMaker renderer_for(const SimulateOptions &o, const Stage &stage, MonoSource &source,
                           const Path &path, double duration, unsigned stream) {
    // Without a reverberant room, the maker calls arrivals_for on each call, so each pass starts
    // with an empty image cache. It keeps o, stage and source by reference.
    if (!stage.room) {
        return [&o, &stage, &source, path, duration] {
            return std::make_unique<Renderer>(source, stage.mics, stage.sound_speed,
                                              arrivals_for(o, path.angle_at, duration, stage.sound_speed),
                                              latest_arrival_for(o, stage.sound_speed));
        };
    }
    const PlaceAt place = place_in_room(stage, path, duration);
    std::vector<Vec3> mics;
    for (const Vec3 &m : stage.mics) mics.push_back(stage.centre + m);
    // Built once and shared by every pass. The direct distance is from the start place to the
    // array's centre, so the direct sound there has gain 1; the tail's seed comes from this
    // sound's stream.
    auto response = std::make_shared<const RoomResponse>(
        *stage.room, mics, stage.sound_speed, source.sample_rate(), norm(place(0.0) - stage.centre),
        derived_seed(o.seed, stream));
    // Each call returns a new RoomRenderer, and its constructor restarts the shared source, so
    // every pass reads it from the beginning.
    return [&source, response, place, moves = path.moves] {
        return std::make_unique<RoomRenderer>(source, response, place, moves);
    };
}

// One sound in the scene, at a gain.
struct Voice {
    RendererMaker renderer;
    double gain = 1.0;
};

// The recording is normalised to its peak, which is known only at its end: each pass renders
// the scene again from the start rather than holding it.
class Scene {
public:
    // Every Scene built in this file holds at least one voice, which render() needs for
    // renderers.front().
    Scene(const SimulateOptions &o, std::vector<Voice> voices)
        : o_(o), voices_(std::move(voices)) {}

    // Every block in order, with sensor noise of `noise_level` when one is given.
    void render(std::optional<double> noise_level,
                const std::function<void(std::vector<float> &)> &use) const {
        std::vector<std::unique_ptr<BlockRenderer>> renderers;
        // Fresh renderers on each call, so a pass begins at the start of every source.
        for (const Voice &v : voices_) renderers.push_back(v.renderer());
        std::optional<SensorNoise> noise;
        // The same seed on every pass, so the pass that finds the peak and the pass that writes
        // can add the same noise.
        if (noise_level) noise.emplace(*noise_level, o_.seed);
        std::vector<float> block, voice;
        // The first voice paces the pass: the loop ends when its renderer does, and each other
        // voice's block is read at the first block's size.
        while (renderers.front()->next(block)) {
            const auto first_gain = static_cast<float>(voices_.front().gain);
            for (float &v : block) v *= first_gain;
            for (std::size_t i = 1; i < renderers.size(); ++i) {
                renderers[i]->next(voice);
                const auto gain = static_cast<float>(voices_[i].gain);
                for (std::size_t k = 0; k < block.size(); ++k) block[k] += gain * voice[k];
            }
            if (noise) noise->add(block);
            use(block);
        }
    }

    std::size_t channels() const { return static_cast<std::size_t>(o_.mics); }

private:
    // A reference: the Scene must not outlive the options it was made with.
    const SimulateOptions &o_;
    std::vector<Voice> voices_;
};

// Mean power per sample, over the frames `within` holds or over all when it holds none.
double mean_power(const Scene &scene, const std::vector<SampleSpan> &within = {}) {
    const std::size_t channels = scene.channels();
    double power = 0.0;
    std::int64_t samples = 0, frame = 0;
    std::size_t span = 0;
    scene.render(std::nullopt, [&](std::vector<float> &block) {
        // `frame` carries over between blocks, so spans are matched against absolute frame
        // numbers.
        for (std::size_t i = 0; i < block.size(); i += channels, ++frame) {
            while (span < within.size() && within[span].end <= frame) ++span;
            const bool counted =
                within.empty() || (span < within.size() && within[span].first <= frame);
            if (!counted) continue;
            for (std::size_t k = i; k < i + channels; ++k)
                power += static_cast<double>(block[k]) * block[k];
            samples += static_cast<std::int64_t>(channels);
        }
    });
    // Dividing by at least 1 makes the mean 0 when no frame was counted.
    return power / static_cast<double>(std::max<std::int64_t>(samples, 1));
}

std::optional<double> sensor_noise_level(const SimulateOptions &o, const Scene &scene) {
    if (!o.snr_db) return std::nullopt;
    // The level is set from the mean power of the whole scene before any sensor noise is added.
    return noise_level(mean_power(scene), *o.snr_db);
}

float largest_magnitude(const Scene &scene, std::optional<double> noise) {
    float largest = 0.0f;
    // The peak includes the sensor noise, since the written samples will.
    scene.render(noise, [&](std::vector<float> &block) {
        for (float v : block) largest = std::max(largest, std::abs(v));
    });
    return largest;
}

void write_text(const std::string &path, const std::function<void(std::FILE *)> &contents) {
    // The deleter closes the file if `contents` throws.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "w"), std::fclose);
    if (!file) throw ToolError("cannot write '" + path + "'");
    contents(file.get());
    // A full disk shows on the flush at the latest.
    const bool failed = std::ferror(file.get()) != 0;
    if (std::fclose(file.release()) != 0 || failed)
        throw ToolError("cannot write '" + path + "': disk full?");
}

void write_truth(const std::string &path, const Track &track, ArrayShape shape) {
    write_text(path, [&](std::FILE *file) {
        std::fprintf(file, "time_s,angle\n");
        // The 1e-9 slack keeps the last row: adding 0.01 one hundred times can overshoot a
        // duration of 1.0, which would drop the 1.000 row.
        for (double t = 0; t <= track.duration + 1e-9; t += kTruthStep_s)
            std::fprintf(file, "%.3f,%.3f\n", t, normalise_angle(shape, track.at(t)));
    });
}

// The truth of a walk within a turn: the angle at its start, normalised, and at its end as far
// from it as the walk took the talker, so that the angle in between is a straight line.
void refuse_walk_past_the_line(const Talker &talker, ArrayShape shape) {
    // Only a linear array limits the angles, and only the first turn's start and the last turn's
    // end are checked against the reported span.
    if (shape != ArrayShape::linear) return;
    const AngleSpan span = reported_angles(shape);
    for (double end : {talker.angle_at(talker.times.front().from_s), talker.angle_at(talker.times.back().to_s)})
        if (end < span.lowest || end > span.highest)
            throw ToolError("--talker: a walk on a line stays within " + std::to_string(span.lowest) +
                            ".." + std::to_string(span.highest) + " degrees");
}

void write_meeting_truth(const std::string &path, const std::vector<Talker> &talkers,
                         ArrayShape shape) {
    struct Row {
        std::size_t talker;
        Interval interval;
    };
    std::vector<Row> rows;
    bool walks = false;
    for (std::size_t t = 0; t < talkers.size(); ++t) {
        walks = walks || talkers[t].walks();
        for (const Interval &i : talkers[t].times) rows.push_back({t, i});
    }
    // Stable, so rows that start together keep their talkers' order.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return a.interval.from_s < b.interval.from_s;
    });
    write_text(path, [&](std::FILE *file) {
        // The angle_end column appears only when some talker walks.
        std::fprintf(file, walks ? "talker,start_s,end_s,angle,angle_end\n" : "talker,start_s,end_s,angle\n");
        for (const Row &r : rows) {
            const Talker &talker = talkers[r.talker];
            const double start = talker.angle_at(r.interval.from_s);
            const double angle = normalise_angle(shape, start);
            // Talkers are numbered from 1 in the output.
            std::fprintf(file, "%zu,%.3f,%.3f,%.3f", r.talker + 1, r.interval.from_s,
                         r.interval.to_s, angle);
            // The end angle is shifted by the same amount as the start was by normalising, so a
            // walk's span is not broken at the wrap.
            if (walks) std::fprintf(file, ",%.3f", angle + talker.angle_at(r.interval.to_s) - start);
            std::fprintf(file, "\n");
        }
    });
}

// Renders the scene's passes and writes the recording.
void record(const SimulateOptions &o, const Scene &scene, int sample_rate) {
    // The order matters: the noise level is found first, and the peak pass includes that noise.
    // With --snr this makes three passes.
    const std::optional<double> noise = sensor_noise_level(o, scene);
    const float scale = peak_scale(largest_magnitude(scene, noise), kPeak);
    SoundWriter output(o.output, sample_rate, o.mics, sample_format(o));
    scene.render(noise, [&](std::vector<float> &block) {
        for (float &v : block) v *= scale;
        output.write(block);
    });
    output.close();
}

void simulate_one_source(const SimulateOptions &o) {
    const std::unique_ptr<MonoSource> source = open_source(o);
    refuse_shorter_than_a_sample(source->length(), o.duration_s.value_or(kDefaultDuration_s),
                                 source->sample_rate());
    // The track spans the source's real length, which may be shorter than --duration for a short
    // file.
    const double duration = static_cast<double>(source->length()) / source->sample_rate();
    const Track track{o.angle_deg, o.angle_end_deg.value_or(o.angle_deg), duration};
    // Checked before any pass renders.
    ensure_room_for(o.output, o.mics, sample_format(o), source->length());
    const Stage stage = stage_of(o);
    // The path moves only when the end angle differs from the start; the single source uses stream
    // 1 for its room's tail.
    const Path path{[track](double t) { return track.at(t); }, track.start != track.end,
                    o.distance_m, std::nullopt};
    std::vector<Voice> voices{{renderer_for(o, stage, *source, path, duration, 1)}};
    record(o, Scene(o, voices), source->sample_rate());
    if (!o.truth.empty()) write_truth(o.truth, track, parse_shape(o.array.geometry));
}

double meeting_duration_s(const SimulateOptions &o, const std::vector<Talker> &talkers) {
    // With no talkers, the meeting lasts --duration or the default.
    if (talkers.empty()) return o.duration_s.value_or(kDefaultDuration_s);
    const double end = meeting_end_s(talkers);
    if (end > kLongestDuration_s)
        throw ToolError("the last talker's interval ends at " + CLI::detail::to_string(end) +
                        " s, after the longest recording, " +
                        CLI::detail::to_string(kLongestDuration_s) + " s");
    // With talkers, --duration must reach the last interval's end: an end at 12.5 s with
    // --duration 10 throws, and without --duration the meeting lasts 12.5 s.
    if (o.duration_s && *o.duration_s < end)
        throw ToolError("--duration " + CLI::detail::to_string(*o.duration_s) +
                        " s ends before the last talker's interval, at " +
                        CLI::detail::to_string(end) + " s");
    return o.duration_s.value_or(end);
}

// Leading and trailing stretches quieter than this below the peak are not speech.
constexpr double kQuietBelowPeak = 0.01;

// A recording without the silence around it.
std::vector<float> trimmed_of_silence(std::vector<float> samples) {
    float peak = 0.0f;
    for (float v : samples) peak = std::max(peak, std::abs(v));
    // The threshold is 1% of the peak, so a peak of 0.8 makes anything up to 0.008 quiet. An
    // all-zero recording has no loud sample and comes back empty.
    const auto loud = [&](float v) { return std::abs(v) > kQuietBelowPeak * peak; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    // base() of the reverse iterator points one past the last loud sample, so [first, last) keeps
    // it.
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    return first < last ? std::vector<float>(first, last) : std::vector<float>{};
}

// The utterances of a folder, in the order of their names.
std::vector<std::vector<float>> read_utterances(const std::string &folder, int &sample_rate) {
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // Sorted by path, which orders the files by name within the folder.
    std::sort(files.begin(), files.end());
    if (files.empty()) throw ToolError("the folder '" + folder + "' holds no recordings");
    std::vector<std::vector<float>> utterances;
    for (const auto &file : files) {
        const std::unique_ptr<MonoSource> recording = file_source(file.string(), kLongestDuration_s);
        // Every recording must match the first's rate, which is returned through `sample_rate`.
        if (!utterances.empty() && recording->sample_rate() != sample_rate)
            throw ToolError("the recordings in '" + folder + "' differ in rate");
        sample_rate = recording->sample_rate();
        std::vector<float> samples(static_cast<std::size_t>(recording->length()));
        // Restarted before the whole recording is read in one call.
        recording->restart();
        recording->read(samples.data(), samples.size());
        utterances.push_back(trimmed_of_silence(std::move(samples)));
        if (utterances.back().empty()) throw ToolError("the recording '" + file.string() + "' is silent");
    }
    return utterances;
}

bool is_folder(const std::string &source) {
    std::error_code ignored;
    // The error_code overload makes a missing or unreadable path count as not a folder instead of
    // throwing.
    return std::filesystem::is_directory(source, ignored);
}

// The talkers' recordings as they are, files first opened to learn the meeting's rate; a folder
// gives the talker's turns, each trimmed to its utterance.
std::vector<std::unique_ptr<MonoSource>> open_recordings(const SimulateOptions &o,
                                                         std::vector<Talker> &talkers,
                                                         double duration_s, int &sample_rate) {
    // Slots of noise talkers stay null. For a folder, the talker's turns are trimmed to the
    // utterances' lengths and played as turns over the whole meeting; any other source is opened
    // as a file.
    std::vector<std::unique_ptr<MonoSource>> recordings(talkers.size());
    const Talker *first_file = nullptr;
    for (std::size_t t = 0; t < talkers.size(); ++t) {
        if (talkers[t].source == kNoise) continue;
        refuse_rate_with_files(o);
        int rate = 0;
        if (is_folder(talkers[t].source)) {
            std::vector<std::vector<float>> utterances = read_utterances(talkers[t].source, rate);
            std::vector<double> seconds;
            for (const auto &u : utterances) seconds.push_back(static_cast<double>(u.size()) / rate);
            talkers[t].times = trimmed_to(talkers[t].times, seconds);
            // Rounded to the nearest sample, as simulate_meeting computes the meeting's length.
            const auto length = static_cast<std::int64_t>(std::llround(duration_s * rate));
            recordings[t] = utterance_turns(std::move(utterances), rate,
                                            sample_spans(talkers[t].times, rate), length);
        } else {
            recordings[t] = file_source(talkers[t].source, duration_s);
            rate = recordings[t]->sample_rate();
        }
        // Rates are compared against the first talker with a recording, whose source names the
        // mismatch.
        if (first_file && rate != sample_rate)
            throw ToolError("the talkers' recordings differ in rate: '" + first_file->source +
                            "' has " + std::to_string(sample_rate) + " Hz, '" + talkers[t].source +
                            "' " + std::to_string(rate) + " Hz");
        if (!first_file) first_file = &talkers[t];
        sample_rate = rate;
    }
    // A meeting of noise talkers only takes --rate, or 16 kHz.
    if (!first_file) sample_rate = o.sample_rate.value_or(kNoiseRate);
    return recordings;
}

// Every frame in which at least one talker talks.
std::vector<SampleSpan> talking_frames(const std::vector<Talker> &talkers, int sample_rate) {
    std::vector<SampleSpan> spans;
    for (const Talker &t : talkers) {
        const std::vector<SampleSpan> own = sample_spans(t.times, sample_rate);
        spans.insert(spans.end(), own.begin(), own.end());
    }
    // Sorted by start, then spans that overlap or touch are merged: [0,100), [100,150) and
    // [120,130) become [0,150). The result is sorted and disjoint, as mean_power needs.
    std::sort(spans.begin(), spans.end(),
              [](const SampleSpan &a, const SampleSpan &b) { return a.first < b.first; });
    std::vector<SampleSpan> merged;
    for (const SampleSpan &s : spans) {
        if (!merged.empty() && s.first <= merged.back().end)
            merged.back().end = std::max(merged.back().end, s.end);
        else
            merged.push_back(s);
    }
    return merged;
}

// The gain that puts a noise `snr_db` below the talkers while they talk.
double noise_gain(const SimulateOptions &o, const std::vector<Voice> &talkers,
                  const std::vector<SampleSpan> &talking, const Voice &noise, double snr_db) {
    // With no talkers or no talking frames there is nothing to measure against, and the noise
    // keeps gain 1.
    if (talkers.empty() || talking.empty()) return 1.0;
    // Two more full passes: the talkers over their talking frames only, and the noise alone over
    // every frame.
    const double talk_power = mean_power(Scene(o, talkers), talking);
    return noise_level(talk_power / mean_power(Scene(o, {noise})), snr_db);
}

void refuse_places_without_room(const SimulateOptions &o, const std::vector<Talker> &talkers) {
    // Without --rt60 there is no room to place a talker in, so a talker's own distance or height
    // is refused.
    if (o.rt60_s) return;
    for (const Talker &t : talkers)
        if (t.distance_m || t.height_m)
            throw ToolError("--talker: a talker's own distance and height need --rt60");
}

// Streams of the run's seed: 0 the noise source, 1.. each talker, then the room's tails.
constexpr unsigned kDiffuseStream = 0x2000;
// Room tails use kTailStreams plus the sound's own stream: 0x1000 for the point noise and 0x1000 +
// t + 1 for talker t.
constexpr unsigned kTailStreams = 0x1000;

void simulate_meeting(const SimulateOptions &o) {
    std::vector<Talker> talkers = parse_talkers(o.talkers);
    refuse_places_without_room(o, talkers);
    const double duration = meeting_duration_s(o, talkers);
    int rate = 0;
    std::vector<std::unique_ptr<MonoSource>> sources = open_recordings(o, talkers, duration, rate);
    const auto length = static_cast<std::int64_t>(std::llround(duration * rate));
    refuse_shorter_than_a_sample(length, duration, rate);
    ensure_room_for(o.output, o.mics, sample_format(o), length);
    const ArrayShape shape = parse_shape(o.array.geometry);
    const Stage stage = stage_of(o);

    std::vector<Voice> voices;
    for (std::size_t t = 0; t < talkers.size(); ++t) {
        refuse_walk_past_the_line(talkers[t], shape);
        // A reference into `sources`, so a replaced recording stays owned by the vector the
        // makers' references point into.
        std::unique_ptr<MonoSource> &recording = sources[t];
        const unsigned own_stream = static_cast<unsigned>(t) + 1;
        // A null slot is a noise talker, given generated noise from its own stream.
        if (!recording) recording = noise_source(rate, length, derived_seed(o.seed, own_stream));
        // File and noise recordings are gated to the talker's spans; a folder's recording is
        // already made of turns.
        if (!is_folder(talkers[t].source))
            recording = talking_in(std::move(recording), sample_spans(talkers[t].times, rate), length);
        const Talker &talker = talkers[t];
        const Path path{[talker](double at) { return talker.angle_at(at); }, talker.walks(),
                        talker.distance_m.value_or(o.distance_m), talker.height_m};
        voices.push_back({renderer_for(o, stage, *recording, path, duration, kTailStreams + own_stream)});
    }
    // Copied before any noise is added, so each noise's gain is measured against the talkers
    // alone.
    const std::vector<Voice> speech = voices;
    const std::vector<SampleSpan> talking = talking_frames(talkers, rate);
    if (!o.noise_source.empty()) {
        // Kept in `sources` because the maker holds the source by reference. push_back may move
        // the unique_ptrs, but not the sources they own, so earlier references stay valid.
        sources.push_back(noise_source(rate, length, derived_seed(o.seed, 0)));
        const double angle = o.noise_source[0];
        // A point noise at a fixed angle; noise_source[1] gives its level against the talkers in
        // dB.
        const Path path{[angle](double) { return angle; }, false, o.distance_m, std::nullopt};
        Voice noise{renderer_for(o, stage, *sources.back(), path, duration, kTailStreams)};
        noise.gain = noise_gain(o, speech, talking, noise, o.noise_source[1]);
        voices.push_back(noise);
    }
    if (o.diffuse_noise_db) {
        const unsigned seed = derived_seed(o.seed, kDiffuseStream);
        // The diffuse noise keeps the stage by reference and has no path or room of its own.
        Voice noise{[&stage, rate, length, seed] {
            return std::make_unique<DiffuseNoise>(stage.mics, stage.sound_speed, rate, length, seed);
        }};
        noise.gain = noise_gain(o, speech, talking, noise, *o.diffuse_noise_db);
        voices.push_back(noise);
    }
    record(o, Scene(o, voices), rate);
    if (!o.truth.empty()) write_meeting_truth(o.truth, talkers, shape);
}
} // namespace

void simulate(const SimulateOptions &o) {
    // One-source mode is chosen only when there are no talkers, no point noise and no diffuse
    // noise.
    if (o.talkers.empty() && o.noise_source.empty() && !o.diffuse_noise_db)
        simulate_one_source(o);
    else
        simulate_meeting(o);
}

} // namespace tools
