/*
 * Unit tests for the simulate tool's parts: band-limited fractional delays, the block renderer,
 * shoebox image sources, sensor noise, reading FLAC files of unknown length, meeting scheduling
 * and time parsing, partitioned convolution, room responses, diffuse noise and the truth CSV of a
 * full run. Two local MonoSource fakes drive the renderer and the meeting code. SineSource plays a
 * precomputed sine, and CountingSource emits 1, 2, 3 and so on, so each output value shows which
 * source sample landed there. Most tests check against a closed form computed in the test itself,
 * such as a direct convolution, sin(kd)/kd or a Schroeder decay. The two tests that write files
 * put them in the test temp dir and remove them at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <tuple>

#include "diffuse_noise.h"
#include "fractional_delay.h"
#include "meeting.h"
#include "partitioned_convolver.h"
#include "real_fft.h"
#include "renderer.h"
#include "room.h"
#include "room_response.h"
#include "simulate.h"
#include "sound_file.h"
#include "source_signal.h"
#include "tool_error.h"

using namespace tools;
using ssl_sound::SampleFormat;
using ssl_sound::SoundReader;
using ssl_sound::SoundWriter;

namespace {
constexpr double kPi = 3.14159265358979323846;

// Sample i is sin(2π f i) with f in cycles per sample, so f = 0.05 repeats every 20 samples.
std::vector<float> sine(std::size_t n, double cycles_per_sample) {
    std::vector<float> s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<float>(std::sin(2 * kPi * cycles_per_sample * static_cast<double>(i)));
    return s;
}
// read copies straight from the buffer and advances, so a caller must stay within length() after
// each restart.
class SineSource : public MonoSource {
public:
    SineSource(int rate, std::int64_t length, double cycles_per_sample)
        : rate_(rate), samples_(sine(static_cast<std::size_t>(length), cycles_per_sample)) {}
    int sample_rate() const override { return rate_; }
    std::int64_t length() const override { return static_cast<std::int64_t>(samples_.size()); }
    void restart() override { next_ = 0; }
    void read(float *out, std::size_t samples) override {
        std::copy_n(samples_.begin() + static_cast<long>(next_), samples, out);
        next_ += samples;
    }

private:
    int rate_;
    std::vector<float> samples_;
    std::size_t next_ = 0;
};
} // namespace

// At 0.13 cycles per sample the sine is well below the Nyquist limit of 0.5, so interpolation
// between samples can match the exact value to within 2e-3; the probe points stay far from both
// ends of the 400 samples.
TEST(FractionalDelay, ReadsABandLimitedSignalBetweenItsSamples) {
    const FractionalDelay interpolate;
    const double f = 0.13;
    const auto s = sine(400, f);
    const SignalSpan whole{s.data(), 0, static_cast<std::int64_t>(s.size())};
    for (double x : {100.0, 150.25, 200.5, 250.9, 301.37}) {
        EXPECT_NEAR(interpolate.at(whole, x), std::sin(2 * kPi * f * x), 2e-3) << x;
    }
    // Outside the signal there is silence, not a read past its ends.
    for (double x : {-100.0, 1000.0, 1e300, std::nan("")})
        EXPECT_EQ(interpolate.at(whole, x), 0.0) << x;
}

// The source lasts three blocks and the echo arrives 1.5 blocks late, so at frame
// 2·kBlockFrames+500 it repeats source samples read more than a block earlier. Probing just before
// and after the second block boundary checks that delays carry over between blocks.
TEST(Renderer, EachMicrophoneHearsEachArrivalWithItsOwnDelayAcrossBlocks) {
    const int rate = 16000;
    const double f = 0.05;
    const std::int64_t length = 3 * Renderer::kBlockFrames;
    const auto mics = mic_positions({ArrayShape::linear, 0.1, 4});
    const double c = 340.0;
    // An echo later than a whole block: what it repeats was read blocks before it is heard.
    const double echo_s = 1.5 * Renderer::kBlockFrames / rate;
    const std::vector<Arrival> arrivals{{1.0, 0.0, direction_of(35)},
                                        {0.5, echo_s, direction_of(-50)}};
    SineSource source(rate, length, f);
    // The lambda ignores the time and always sets the same two arrivals, so the scene holds still
    // for the whole render.
    Renderer renderer(
        source, mics, c, [&](double, std::vector<Arrival> &a) { a = arrivals; }, echo_s);
    std::vector<float> out, block;
    while (renderer.next(block)) out.insert(out.end(), block.begin(), block.end());
    ASSERT_EQ(out.size(), static_cast<std::size_t>(length) * 4);
    for (std::int64_t n : {2 * Renderer::kBlockFrames - 3, 2 * Renderer::kBlockFrames + 500}) {
        for (std::size_t k = 0; k < 4; ++k) {
            double expected = 0.0;
            for (const Arrival &a : arrivals) {
                const double lag = plane_wave_delays(mics, a.direction, c)[k];
                // The echo's delay_s·rate equals 1.5·kBlockFrames samples, which is added to that
                // microphone's plane-wave lag.
                const double heard_at = static_cast<double>(n) - (a.delay_s + lag) * rate;
                expected += a.gain * std::sin(2 * kPi * f * heard_at);
            }
            // Output frames are interleaved, so microphone k of frame n sits at n·4+k.
            EXPECT_NEAR(out[static_cast<std::size_t>(n) * 4 + k], expected, 3e-3) << k << ' ' << n;
        }
    }
}

// A 5×4×3 room with absorption 0.36 and order 1 gives the direct sound plus one image per wall, 7
// arrivals. Delays and gains are relative to the direct path, which has a delay of 0 and a gain of
// 1, and each reflection keeps an amplitude of at most sqrt(1−0.36) = 0.8.
TEST(Room, DirectSoundAndImagesUpToTheOrder) {
    const Room room{{5, 4, 3}, 0.36, 1};
    const Vec3 centre = array_centre_in(room);
    const Vec3 source = centre + 1.0 * direction_of(0);
    std::vector<Arrival> arrivals;
    room_arrivals(room, source, centre, 343.0, arrivals);
    // The direct sound and one image per wall.
    ASSERT_EQ(arrivals.size(), 7u);
    int direct = 0;
    for (const Arrival &a : arrivals) {
        if (a.delay_s == 0.0) {
            ++direct;
            EXPECT_DOUBLE_EQ(a.gain, 1.0);
            EXPECT_NEAR(angle_of(a.direction), 0.0, 1e-9);
            continue;
        }
        EXPECT_GT(a.delay_s, 0.0);
        EXPECT_LT(a.gain, 0.8 + 1e-12); // sqrt(1 - 0.36) times the spreading loss
        EXPECT_NEAR(norm(a.direction), 1.0, 1e-12);
    }
    EXPECT_EQ(direct, 1);
    // The floor image lies straight below the source, 2 z below the floor's height.
    const double floor_path = std::hypot(1.0, 2 * centre.z);
    bool found = false;
    for (const Arrival &a : arrivals)
        found = found || std::abs(a.delay_s - (floor_path - 1.0) / 343.0) < 1e-12;
    EXPECT_TRUE(found);
    // At order 2 there are 1 direct, 6 first-order and 18 second-order arrivals, 25 in all, and
    // each of them falls within latest_arrival_s.
    const Room second_order{{5, 4, 3}, 0.5, 2};
    room_arrivals(second_order, source, centre, 343.0, arrivals);
    EXPECT_EQ(arrivals.size(), 25u);
    for (const Arrival &a : arrivals) EXPECT_LE(a.delay_s, latest_arrival_s(second_order, 343.0));
}

TEST(SourceSignal, NoiseAtTheAskedRatioAndPeakScale) {
    std::vector<float> clean(40000);
    WhiteNoise(3).fill(clean.data(), clean.size());
    double signal_power = 0;
    for (float v : clean) signal_power += static_cast<double>(v) * v;
    // Added in two blocks, the noise goes on where it left off: no block repeats another.
    SensorNoise noise(noise_level(signal_power / static_cast<double>(clean.size()), 20.0), 3);
    std::vector<float> first(clean.begin(), clean.begin() + 20000);
    std::vector<float> second(clean.begin() + 20000, clean.end());
    noise.add(first);
    noise.add(second);
    double noise_power = 0, repeated = 0;
    for (std::size_t i = 0; i < 20000; ++i) {
        const double a = first[i] - clean[i], b = second[i] - clean[i + 20000];
        noise_power += a * a + b * b;
        repeated += a * b;
    }
    EXPECT_NEAR(10 * std::log10(signal_power / noise_power), 20.0, 0.2);
    EXPECT_LT(std::abs(repeated) / noise_power, 0.05);
    // peak_scale gives target/peak, here 0.5/4 = 0.125, and a silent signal with a peak of 0 gets
    // a scale of 1 rather than a division by zero.
    EXPECT_FLOAT_EQ(peak_scale(4.0f, 0.5), 0.125f);
    EXPECT_EQ(peak_scale(0.0f, 0.5), 1.0f);
}

// An encoder writing to a stream leaves the FLAC length unknown (0): the source is counted.
TEST(FileSource, FlacOfUnknownLengthIsReadToItsEnd) {
    // 20000 frames of 0.25 at 16 kHz are written, after which the header's total sample count is
    // overwritten with zero.
    const std::string path = testing::TempDir() + "unknown_length.flac";
    constexpr int kRate = 16000;
    constexpr std::int64_t kFrames = 20000;
    {
        SoundWriter writer(path, kRate, 1, SampleFormat::pcm16);
        writer.write(std::vector<float>(kFrames, 0.25f));
        writer.close();
    }
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // STREAMINFO: the low nibble of byte 21 and bytes 22 to 25 hold the rest of the count.
    char nibble = 0;
    file.seekg(21).get(nibble);
    const std::string zeros(4, '\0');
    // The high nibble of byte 21 belongs to the field before the count and is written back
    // unchanged; only the low nibble and the four bytes after it are cleared.
    file.seekp(21).put(static_cast<char>(nibble & 0xF0)).write(zeros.data(), 4);
    file.close();

    EXPECT_FALSE(SoundReader(path).frames().has_value());
    // With a limit of 100 s, longer than the file, the length comes from counting the 20000
    // decoded frames; a limit of 0.5 s gives 16000/2 = 8000 frames.
    const auto whole = file_source(path, 100);
    EXPECT_EQ(whole->length(), kFrames);
    std::vector<float> samples(kFrames);
    whole->restart();
    whole->read(samples.data(), samples.size());
    EXPECT_FLOAT_EQ(samples.back(), 0.25f);
    EXPECT_EQ(file_source(path, 0.5)->length(), kRate / 2);
    std::remove(path.c_str());
}

namespace {
// Samples 1, 2, 3, ... up to its length.
class CountingSource : public MonoSource {
public:
    // read fails the test if it would go past length_, and ASSERT_LE then returns from read early.
    explicit CountingSource(std::int64_t length) : length_(length) {}
    int sample_rate() const override { return 1000; }
    std::int64_t length() const override { return length_; }
    void restart() override { next_ = 0; }
    void read(float *out, std::size_t samples) override {
        ASSERT_LE(next_ + static_cast<std::int64_t>(samples), length_);
        for (std::size_t i = 0; i < samples; ++i) out[i] = static_cast<float>(++next_);
    }

private:
    std::int64_t length_;
    std::int64_t next_ = 0;
};
} // namespace

// A 5-sample source spoken in [2,5) and [8,12) of 14 samples plays 1,2,3 in the first span. It
// picks up with 4,5 in the second span, then runs out and starts again at 1,2 inside that span,
// while the gaps stay 0. Reading in pieces of 3 or 1 splits reads both inside spans and inside
// gaps.
TEST(Meeting, ATalkerGoesOnWhereItStoppedAndLoopsOnlyWithinItsSpans) {
    const auto talker = talking_in(std::make_unique<CountingSource>(5), {{2, 5}, {8, 12}}, 14);
    const std::vector<float> expected{0, 0, 1, 2, 3, 0, 0, 0, 4, 5, 1, 2, 0, 0};
    // Whole, and in pieces that end inside spans and gaps alike: the same samples each pass.
    for (std::size_t piece : {14u, 3u, 1u}) {
        talker->restart();
        std::vector<float> heard(14);
        for (std::size_t at = 0; at < heard.size(); at += piece)
            talker->read(heard.data() + at, std::min(piece, heard.size() - at));
        EXPECT_EQ(heard, expected) << piece;
    }
}

TEST(Meeting, TimesAreIntervalsInOrderThatNeverOverlap) {
    // Intervals may touch, as 9.2 both ends one and starts the next, but the bad list rejects
    // empty input, stray commas, non-numbers, NaN, infinity, a negative start, reversed or empty
    // intervals, overlaps, intervals out of order and spaces.
    const auto times = parse_times("0-3.5,6-9.2,9.2-10");
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ(times[1].from_s, 6.0);
    EXPECT_EQ(times[1].to_s, 9.2);
    // The minus of an exponent is not the one between the two times.
    EXPECT_EQ(parse_times("1e-3-2e1")[0].from_s, 1e-3);
    EXPECT_EQ(parse_times("1e-3-2e1")[0].to_s, 20.0);
    for (const char *bad : {"", "3", "0-1,", ",0-1", "0-1,,2-3", "a-b", "0-nan", "0-inf", "-1-2",
                            "2-1", "1-1", "0-3,2-5", "4-5,0-1", "0 - 1"})
        EXPECT_THROW(parse_times(bad), ToolError) << bad;
    // parse_talkers takes the flat list of SOURCE WHERE TIMES triples in turn, and meeting_end_s
    // is the latest end among all talkers, 4 here.
    EXPECT_EQ(parse_talkers({"noise", "-50", "0-1", "a.wav", "30", "1-2"})[0].angle_deg, -50.0);
    EXPECT_THROW(parse_talkers({"noise", "nan", "0-1"}), ToolError);
    EXPECT_EQ(meeting_end_s(parse_talkers({"noise", "0", "0-4", "noise", "0", "1-2"})), 4.0);
}

TEST(PartitionedConvolver, MatchesADirectConvolutionAcrossPartitions) {
    // Five blocks of input with 2500 taps each, so each response is spread over several
    // partitions; the two channels are interleaved in out.
    const std::size_t n = 5 * PartitionedConvolver::kBlock, taps = 2500;
    std::vector<float> x(n), h0(taps), h1(taps);
    WhiteNoise(4).fill(x.data(), n);
    WhiteNoise(5).fill(h0.data(), taps);
    WhiteNoise(6).fill(h1.data(), taps);
    PartitionedConvolver convolver(2, taps);
    convolver.set_responses({h0, h1});
    std::vector<float> out(2 * n, 0.0f);
    for (std::size_t at = 0; at < n; at += PartitionedConvolver::kBlock)
        convolver.add_next(&x[at], &out[2 * at]);
    // Checks the first sample, one in the middle and the last against a direct sum over m ≤ i,
    // with a tolerance that grows as sqrt(taps), the way rounding error in a sum of random terms
    // does.
    for (std::size_t i : {std::size_t{0}, std::size_t{1500}, n - 1}) {
        double y0 = 0, y1 = 0;
        for (std::size_t m = 0; m < taps && m <= i; ++m) {
            y0 += static_cast<double>(h0[m]) * x[i - m];
            y1 += static_cast<double>(h1[m]) * x[i - m];
        }
        EXPECT_NEAR(out[2 * i], y0, 2e-3 * std::sqrt(taps)) << i;
        EXPECT_NEAR(out[2 * i + 1], y1, 2e-3 * std::sqrt(taps)) << i;
    }
}

namespace {
const Vec3 kRoomSize{6, 5, 3};
const Vec3 kCentre{2.4, 2.25, 1.2};

// A 4-microphone line with 5 cm spacing, moved from the origin to kCentre inside the 6×5×3 room.
std::vector<Vec3> line_in_room() {
    std::vector<Vec3> mics;
    for (const Vec3 &m : mic_positions({ArrayShape::linear, 0.05, 4})) mics.push_back(kCentre + m);
    return mics;
}
} // namespace

// Schroeder's backward integral, fitted from -5 to -25 dB: the time it takes to fall 60 dB.
TEST(RoomResponse, DecaysAtTheAskedReverberationTime) {
    // For each asked RT60 the source stands 2 m away at 30°, and only microphone 0's response is
    // measured.
    const int rate = 16000;
    for (double rt60 : {0.3, 0.7}) {
        const RoomResponse room({kRoomSize, rt60}, line_in_room(), 343.0, rate, 2.0, 7);
        std::vector<std::vector<float>> h;
        room.responses(kCentre + 2.0 * direction_of(30), h);
        // remaining[n] is the energy from sample n to the end, and the extra element at the end
        // stays 0.
        std::vector<double> remaining(h[0].size() + 1, 0.0);
        for (std::size_t n = h[0].size(); n-- > 0;)
            remaining[n] = remaining[n + 1] + static_cast<double>(h[0][n]) * h[0][n];
        const auto crossing = [&](double db) {
            std::size_t n = 0;
            while (10 * std::log10(remaining[n] / remaining[0]) > db) ++n;
            return static_cast<double>(n) / rate;
        };
        // Falling from −5 to −25 dB is a 20 dB decay, so three times that span gives the 60 dB
        // time, which must come within 20% of the asked value.
        const double measured = 3.0 * (crossing(-25) - crossing(-5));
        EXPECT_NEAR(measured, rt60, 0.2 * rt60);
    }
}

// A source 30 cm away: each microphone hears it over its own path, later and weaker the
// farther it is, as a spherical wave.
TEST(RoomResponse, DirectSoundOverEachMicrophonesOwnPath) {
    const int rate = 16000;
    const double c = 343.0;
    const std::vector<Vec3> mics = line_in_room();
    const Vec3 source = kCentre + 0.3 * direction_of(60);
    const RoomResponse room({kRoomSize, 0.5}, mics, c, rate, 0.3, 7);
    std::vector<std::vector<float>> h;
    room.responses(source, h);
    // The test takes the response to start kLead samples before the sound has travelled 0.3 m, so
    // microphone k's direct sound lies at (path/c − start)·rate samples.
    const double start = 0.3 / c - RoomResponse::kLead / static_cast<double>(rate);
    for (std::size_t k = 0; k < mics.size(); ++k) {
        const double path = norm(source - mics[k]);
        const double at = (path / c - start) * rate;
        const auto peak = std::max_element(h[k].begin(), h[k].begin() + 3 * RoomResponse::kLead);
        EXPECT_EQ(peak - h[k].begin(), std::lround(at)) << k;
        const FractionalDelay sinc;
        std::vector<float> alone(h[k].size(), 0.0f);
        // A lone band-limited impulse with a gain of 0.3/path, spreading that is relative to 0.3
        // m, must match the response's peak to within 1e-3.
        sinc.add_impulse(alone.data(), static_cast<std::int64_t>(alone.size()), at, 0.3 / path);
        EXPECT_NEAR(*peak, alone[static_cast<std::size_t>(peak - h[k].begin())], 1e-3) << k;
    }
}

// A walker's truth: the angle at each turn's start and end, the walk going on between turns.
TEST(Simulate, AWalkingTalkersTruthFollowsTheirAngle) {
    SimulateOptions o;
    o.output = testing::TempDir() + "walk.wav";
    o.truth = testing::TempDir() + "walk.csv";
    // Talker 1 starts at −30° and moves at 10°/s during turns 0-1 and 2-3, while talker 2 goes
    // from 20° to −20° during 1-2. The walk goes on through the gap, so the turn at 2 s starts at
    // −30 + 2·10 = −10 and ends at 0. The CSV rows are sorted by start time.
    o.talkers = {"noise", "-30/10", "0-1,2-3", "noise", "20..-20", "1-2"};
    simulate(o);
    std::ifstream truth(o.truth);
    const std::string expected = "talker,start_s,end_s,angle,angle_end\n"
                                 "1,0.000,1.000,-30.000,-20.000\n"
                                 "2,1.000,2.000,20.000,-20.000\n"
                                 "1,2.000,3.000,-10.000,0.000\n";
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(truth), {}), expected);
    // A range without an end, a rate without a value, a negative distance, an empty height and a
    // zero height all throw.
    for (const char *bad : {"10..", "10/", "10@-1", "10@2,", "10@2,0"})
        EXPECT_THROW(parse_talkers({"noise", bad, "0-1"}), ToolError) << bad;
    std::remove(o.output.c_str());
    std::remove(o.truth.c_str());
}

// Between two microphones a diffuse field's coherence is sin(kd)/(kd), real: all but one at
// low frequencies, small and then negative at high ones, with no direction of its own.
TEST(DiffuseNoise, CoherenceOfADiffuseField) {
    const int rate = 16000;
    const double d = 0.05, c = 343.0;
    const std::size_t frame = 1024;
    // Two microphones 5 cm apart are rendered for 160 blocks; each block is interleaved, so
    // block.size()/2 frames are split into whole 1024-sample frames and any partial frame at a
    // block's end is dropped.
    DiffuseNoise noise(mic_positions({ArrayShape::linear, d, 2}), c, rate,
                       160 * Renderer::kBlockFrames, 9);
    const RealFft fft(frame);
    std::vector<std::complex<double>> cross(fft.bins());
    std::vector<double> left(fft.bins()), right(fft.bins());
    std::vector<float> block, a(frame), b(frame);
    std::vector<std::complex<float>> fa(fft.bins()), fb(fft.bins());
    while (noise.next(block)) {
        for (std::size_t at = 0; at + frame <= block.size() / 2; at += frame) {
            for (std::size_t i = 0; i < frame; ++i)
                std::tie(a[i], b[i]) = std::tie(block[2 * (at + i)], block[2 * (at + i) + 1]);
            fft.forward(a.data(), fa.data());
            fft.forward(b.data(), fb.data());
            for (std::size_t k = 0; k < fft.bins(); ++k) {
                cross[k] += std::complex<double>(fa[k]) * std::conj(std::complex<double>(fb[k]));
                left[k] += std::norm(std::complex<double>(fa[k]));
                right[k] += std::norm(std::complex<double>(fb[k]));
            }
        }
    }
    for (double f : {500.0, 3000.0, 5000.0}) {
        // The bin is f·1024/16000, so 500 Hz is bin 32. kd is about 0.46 there, where sin(kd)/kd ≈
        // 0.97. At 5000 Hz kd ≈ 4.58, which gives about −0.22.
        const auto k = static_cast<std::size_t>(f * frame / rate);
        const std::complex<double> coherence = cross[k] / std::sqrt(left[k] * right[k]);
        const double kd = 2 * kPi * f * d / c;
        EXPECT_NEAR(coherence.real(), std::sin(kd) / kd, 0.1) << f;
        EXPECT_NEAR(coherence.imag(), 0.0, 0.1) << f;
    }
}

TEST(Meeting, EachTurnPlaysItsOwnUtteranceAndEndsWithIt) {
    // Utterances are reused in turn: the first turn ends after 0.002 s, the second keeps 0.008
    // since 0.003 s fits, and the third takes the first utterance again and ends at 0.009 + 0.002
    // = 0.011.
    const auto times = trimmed_to({{0, 0.004}, {0.005, 0.008}, {0.009, 0.014}}, {0.002, 0.003});
    EXPECT_EQ(times[0].to_s, 0.002);
    EXPECT_EQ(times[1].to_s, 0.008);
    EXPECT_EQ(times[2].to_s, 0.011);
    // At 1000 Hz the spans are samples [0,2), [5,8) and [9,11). Each turn plays its utterance
    // once, 1,2 then 3,4,5 then 1,2 again, and the two reads of 7 samples split the output between
    // turns.
    const auto turns = utterance_turns({{1, 2}, {3, 4, 5}}, 1000, sample_spans(times, 1000), 14);
    std::vector<float> heard(14);
    turns->read(heard.data(), 7);
    turns->read(heard.data() + 7, 7);
    EXPECT_EQ(heard, (std::vector<float>{1, 2, 0, 0, 0, 3, 4, 5, 0, 1, 2, 0, 0, 0}));
}
