/*
 * Turns the --talker values into talkers and builds the mono signals they speak. parse_talkers
 * takes the values three at a time, reading each TIMES string through parse_times into ascending,
 * non-overlapping intervals, and each WHERE string through parse_where into an angle, an optional
 * walk and an optional place. sample_spans turns those intervals into sample ranges. talking_in or
 * utterance_turns then use the ranges to gate a recording or a list of utterances into a source of
 * a given length, silent between turns. Both sources keep a read position and a span index that
 * only move forward, so they are read in order and restarted to read again.
 */
#include "meeting.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <sstream>

#include "cli.h"
#include "tool_error.h"

namespace tools {

namespace {
// Empty when lexical_cast fails or gives an infinite or NaN value, so those are rejected just as
// words are.
std::optional<double> finite_value(const std::string &text) {
    double value = 0;
    if (!CLI::detail::lexical_cast(text, value) || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A minus may also sit in an exponent ("1e-3-2"): the split is where both sides are numbers.
std::optional<Interval> parse_interval(const std::string &text) {
    // The search starts at index 1 so that a minus leading the first number is never the split,
    // and the first split with a number on both sides wins: '0.5-2.25' gives 0.5 to 2.25, while
    // '-1-2' splits at its second minus into -1 and 2, which parse_times then rejects for starting
    // before 0.
    for (std::size_t dash = text.find('-', 1); dash != std::string::npos;
         dash = text.find('-', dash + 1)) {
        const auto from = finite_value(text.substr(0, dash));
        const auto to = finite_value(text.substr(dash + 1));
        if (from && to) return Interval{*from, *to};
    }
    // No minus past the first character, or no split with a finite number on each side.
    return std::nullopt;
}

ToolError bad_times(const std::string &times, const std::string &why) {
    return ToolError("--talker: times '" + times + "': " + why);
}

class TalkingSource : public MonoSource {
public:
    TalkingSource(std::unique_ptr<MonoSource> recording, std::vector<SampleSpan> spans,
                  std::int64_t length)
        : recording_(std::move(recording)), spans_(std::move(spans)), length_(length) {}
    int sample_rate() const override { return recording_->sample_rate(); }
    std::int64_t length() const override { return length_; }
    void restart() override {
        recording_->restart();
        played_ = 0;
        next_ = 0;
        span_ = 0;
    }
    // Fills the request piece by piece, each piece ending where the current span starts or ends,
    // or where the request ends, whichever comes first.
    void read(float *out, std::size_t samples) override {
        const std::int64_t end = next_ + static_cast<std::int64_t>(samples);
        while (next_ < end) {
            while (span_ < spans_.size() && spans_[span_].end <= next_) ++span_;
            // Spans wholly behind the read position are skipped first; the current span is talking
            // once its first sample is reached, otherwise the piece is silence up to its start.
            const bool talking = span_ < spans_.size() && spans_[span_].first <= next_;
            // After the last span, everything to the request's end is silent. Example: span [100,
            // 200), next_ 50 and 300 samples asked give 50 zeros, then 100 played samples, then
            // 150 zeros.
            const std::int64_t until =
                span_ == spans_.size()
                    ? end
                    : std::min(end, talking ? spans_[span_].end : spans_[span_].first);
            const auto count = static_cast<std::size_t>(until - next_);
            if (talking)
                play(out, count);
            else
                std::fill_n(out, count, 0.0f);
            out += count;
            next_ = until;
        }
    }

private:
    // Goes on from played_, so each turn picks up where the last one stopped; at the recording's
    // end it is restarted and read from its start again, as often as the request needs.
    void play(float *out, std::size_t samples) {
        while (samples > 0) {
            if (played_ == recording_->length()) {
                recording_->restart();
                played_ = 0;
            }
            const std::int64_t left = recording_->length() - played_;
            const auto count = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(samples), left));
            recording_->read(out, count);
            played_ += static_cast<std::int64_t>(count);
            out += count;
            samples -= count;
        }
    }

    std::unique_ptr<MonoSource> recording_;
    std::vector<SampleSpan> spans_;
    std::int64_t length_;
    std::int64_t played_ = 0; // of the recording since its start
    // next_ is the next output sample to write; span_ is the first span not yet wholly behind it.
    std::int64_t next_ = 0;
    std::size_t span_ = 0;
};
} // namespace

std::vector<Interval> parse_times(const std::string &text) {
    std::vector<Interval> times;
    std::string item;
    std::istringstream items(text);
    while (std::getline(items, item, ',')) {
        const auto interval = parse_interval(item);
        // Items are checked in order, so the first bad one names the error; intervals may touch,
        // one starting exactly where the last ended, but may not overlap.
        if (!interval) throw bad_times(text, "'" + item + "' is not FROM-TO in seconds");
        if (interval->from_s < 0) throw bad_times(text, "'" + item + "' starts before 0");
        if (interval->to_s <= interval->from_s)
            throw bad_times(text, "'" + item + "' does not end after it starts");
        if (!times.empty() && interval->from_s < times.back().to_s)
            throw bad_times(text, "'" + item + "' starts before the interval before it ends");
        times.push_back(*interval);
    }
    // getline yields no empty item after a trailing comma, so '1-2,' would pass without the second
    // test; testing times.empty() first keeps text.back() off empty text.
    if (times.empty() || text.back() == ',') throw bad_times(text, "FROM-TO in seconds expected");
    return times;
}

namespace {
ToolError bad_where(const std::string &where, const std::string &why) {
    return ToolError("--talker: where '" + where + "': " + why);
}

double where_number(const std::string &where, const std::string &text, const char *what) {
    const auto value = finite_value(text);
    if (!value) throw bad_where(where, std::string(what) + " '" + text + "' is not a number");
    return *value;
}

// ANGLE[..END_ANGLE|/DEGREES_PER_S][@DISTANCE[,HEIGHT]]
void parse_where(const std::string &where, Talker &talker) {
    // With no '@', `at` is npos and substr keeps the whole text as the angle, which ends at
    // whichever of '..' or '/' comes first: '30..90@2,1.5' gives angle 30, end 90, distance 2 and
    // height 1.5, and '45/10' gives angle 45 at 10 degrees a second.
    const std::size_t at = where.find('@');
    const std::string angle = where.substr(0, at);
    const std::size_t walk_to = angle.find(".."), speed = angle.find('/');
    talker.angle_deg = where_number(where, angle.substr(0, std::min(walk_to, speed)), "angle");
    if (walk_to != std::string::npos)
        talker.end_deg = where_number(where, angle.substr(walk_to + 2), "end angle");
    else if (speed != std::string::npos)
        talker.speed_deg_s = where_number(where, angle.substr(speed + 1), "speed");
    // Without '@', distance and height stay empty; a height is read only after a comma that
    // follows the distance.
    if (at == std::string::npos) return;
    const std::string place = where.substr(at + 1);
    const std::size_t comma = place.find(',');
    talker.distance_m = where_number(where, place.substr(0, comma), "distance");
    // Written as !(x > 0) so that zero and negative values both fail.
    if (!(*talker.distance_m > 0)) throw bad_where(where, "the distance must be above 0");
    if (comma == std::string::npos) return;
    talker.height_m = where_number(where, place.substr(comma + 1), "height");
    if (!(*talker.height_m > 0)) throw bad_where(where, "the height must be above 0");
}

class UtteranceTurns : public MonoSource {
public:
    UtteranceTurns(std::vector<std::vector<float>> utterances, int sample_rate,
                   std::vector<SampleSpan> spans, std::int64_t length)
        : utterances_(std::move(utterances)), rate_(sample_rate), spans_(std::move(spans)),
          length_(length) {}
    int sample_rate() const override { return rate_; }
    std::int64_t length() const override { return length_; }
    void restart() override {
        next_ = 0;
        span_ = 0;
    }
    // Each sample is decided on its own: silence before the first span, between spans, after the
    // last, and past the end of the utterance within a turn.
    void read(float *out, std::size_t samples) override {
        for (std::size_t i = 0; i < samples; ++i, ++next_) {
            while (span_ < spans_.size() && spans_[span_].end <= next_) ++span_;
            out[i] = 0.0f;
            if (span_ == spans_.size() || next_ < spans_[span_].first) continue;
            // Turn i plays utterance i modulo their count, always from its own start, since `into`
            // counts from the span's first sample; with three utterances, turn index 4 plays the
            // second one again.
            const std::vector<float> &u = utterances_[span_ % utterances_.size()];
            const auto into = static_cast<std::size_t>(next_ - spans_[span_].first);
            if (into < u.size()) out[i] = u[into];
        }
    }

private:
    std::vector<std::vector<float>> utterances_;
    int rate_;
    std::vector<SampleSpan> spans_;
    std::int64_t length_;
    std::int64_t next_ = 0;
    std::size_t span_ = 0;
};
} // namespace

// The time is clamped to the span from the first turn's start to the last turn's end, so the angle
// holds still outside it. Example: 30..90 with turns 2-4 and 6-10 gives first 2 and last 10; at 6
// s, into is 4 and the angle is 30 + 60 * 4 / 8 = 60. A speed is checked before an end angle, and
// last - first is above zero because every interval ends after it starts.
double Talker::angle_at(double t_s) const {
    const double first = times.front().from_s, last = times.back().to_s;
    const double into = std::clamp(t_s, first, last) - first;
    if (speed_deg_s) return angle_deg + *speed_deg_s * into;
    if (end_deg) return angle_deg + (*end_deg - angle_deg) * into / (last - first);
    return angle_deg;
}

std::vector<Talker> parse_talkers(const std::vector<std::string> &values) {
    constexpr std::size_t kValues = 3;
    if (values.size() % kValues != 0)
        throw ToolError("--talker: SOURCE WHERE TIMES expected, three values each time");
    std::vector<Talker> talkers;
    for (std::size_t i = 0; i < values.size(); i += kValues) {
        // Times are parsed before the place, so a bad TIMES is reported ahead of a bad WHERE; the
        // angle starts at 0 and each optional stays empty until parse_where fills it.
        Talker talker{values[i], 0.0, parse_times(values[i + 2]), {}, {}, {}, {}};
        parse_where(values[i + 1], talker);
        talkers.push_back(std::move(talker));
    }
    return talkers;
}

// Zero with no talkers; times.back() exists for every talker made by parse_times, which never
// returns an empty list.
double meeting_end_s(const std::vector<Talker> &talkers) {
    double end = 0.0;
    for (const Talker &t : talkers) end = std::max(end, t.times.back().to_s);
    return end;
}

// Each bound is rounded to the nearest sample: 1.5 to 2.25 s at 16000 Hz gives samples [24000,
// 36000).
std::vector<SampleSpan> sample_spans(const std::vector<Interval> &times, int sample_rate) {
    std::vector<SampleSpan> spans;
    for (const Interval &i : times)
        spans.push_back({std::llround(i.from_s * sample_rate), std::llround(i.to_s * sample_rate)});
    return spans;
}

std::unique_ptr<MonoSource> talking_in(std::unique_ptr<MonoSource> recording,
                                       std::vector<SampleSpan> spans, std::int64_t length) {
    return std::make_unique<TalkingSource>(std::move(recording), std::move(spans), length);
}

std::unique_ptr<MonoSource> utterance_turns(std::vector<std::vector<float>> utterances,
                                            int sample_rate, std::vector<SampleSpan> spans,
                                            std::int64_t length) {
    return std::make_unique<UtteranceTurns>(std::move(utterances), sample_rate, std::move(spans),
                                            length);
}

// Each turn keeps its start and ends at whichever comes first, its own end or its utterance's,
// with utterance_s taken round again like the utterances. Example: a turn of 2-10 with a 3.2 s
// utterance becomes 2-5.2.
std::vector<Interval> trimmed_to(const std::vector<Interval> &times,
                                 const std::vector<double> &utterance_s) {
    std::vector<Interval> trimmed = times;
    for (std::size_t i = 0; i < trimmed.size(); ++i)
        trimmed[i].to_s = std::min(trimmed[i].to_s, trimmed[i].from_s + utterance_s[i % utterance_s.size()]);
    return trimmed;
}

// seed_seq mixes seed and stream together, and generate fills just the one unsigned, so the same
// pair always gives the same seed.
unsigned derived_seed(unsigned seed, unsigned stream) {
    std::seed_seq sequence{seed, stream};
    unsigned derived = 0;
    sequence.generate(&derived, &derived + 1);
    return derived;
}

} // namespace tools
