/*
 * Tests the C streaming API against the C++ core it wraps, using synthetic meetings from a
 * simulated microphone array. The helpers build settings, make the samples, and collect rows or
 * crops by feeding chunks and calling next_row until it stops returning 1. Most tests compare
 * these results with the core's WindowStream and FramingDirector fed in one call, and they demand
 * exact equality. Other tests check four things: each refusal gives NULL or a negative code with a
 * worded reason and prints nothing, notes reach the callback, ten thousand streams leave the heap
 * as it was, and two streams in two threads give the same rows as alone.
 */
#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "frame/framing_director.h"
#include "iaassl_stream.h"
#include "ssl_scene.h"
#include "window_stream.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count of the heap, which mallinfo2 does not see; GCC ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using Samples = std::vector<std::int16_t>;

// A talker at each angle in turn, a silence between turns.
Samples meeting(const IaaSslStreamSettings &s, std::vector<double> angles) {
    // The array is always linear here, whatever the settings' geometry, with the spacing converted
    // from centimetres to metres.
    const auto mics = linear_array(s.channels, s.spacing_cm / 100);
    // Six rows' worth of 128-sample frames of speech per turn, given that a row spans s.frames
    // such frames.
    const int frames_per_turn = 6 * s.frames;
    Samples samples;
    for (double angle : angles) {
        // Each turn has its own Scene, so only the current angle is heard during that turn.
        Scene scene(far_field_delays(mics, angle + 90, 331.0 + 0.6 * s.temperature, s.rate), 30, 0.1, 5);
        const std::size_t at = samples.size();
        // Twice the speech length is reserved, and only the first half is written, so the zero
        // second half is the silence between turns. With 4 channels and 32 frames: 2 * 192 * 128 *
        // 4 = 196608 samples added, of which 98304 are speech.
        samples.resize(at + static_cast<std::size_t>(2 * frames_per_turn * 128 * s.channels));
        // Each next_frame writes 128 interleaved frames, which is why the offset steps by 128 *
        // channels.
        for (int f = 0; f < frames_per_turn; ++f) scene.next_frame(&samples[at + static_cast<std::size_t>(f * 128 * s.channels)]);
    }
    return samples;
}

// The library's init fills every field first, so only channels and track differ from its defaults.
IaaSslStreamSettings settings(int channels, int track) {
    IaaSslStreamSettings s;
    iaassl_stream_settings_init(&s);
    s.channels = channels;
    s.track = track;
    return s;
}

std::vector<IaaSslRow> rows_of(const IaaSslStreamSettings &s, const Samples &samples, std::size_t chunk_frames,
                               bool as_float = false) {
    char why[256];
    // why receives the reason for a refusal, so a failed EXPECT shows it.
    IaaSslStream *st = iaassl_stream_new(&s, why, sizeof why);
    EXPECT_NE(st, nullptr) << why;
    const auto channels = static_cast<std::size_t>(s.channels);
    std::vector<IaaSslRow> rows;
    IaaSslRow row;
    // The loop steps by whole frames of interleaved samples. With chunk_frames 777 and 4 channels,
    // each feed takes 3108 samples.
    for (std::size_t at = 0; at < samples.size(); at += chunk_frames * channels) {
        // The last chunk takes whatever frames remain, which may be fewer than chunk_frames.
        const std::size_t frames = std::min(chunk_frames, (samples.size() - at) / channels);
        std::vector<float> floats(samples.begin() + at, samples.begin() + at + frames * channels);
        // Scaling by 1/32768 gives the float path the same signal as the int16 path. The floats
        // are built on every pass, even when they go unused.
        for (float &v : floats) v /= 32768;
        EXPECT_EQ(as_float ? iaassl_stream_feed_f32(st, floats.data(), frames)
                           : iaassl_stream_feed_s16(st, &samples[at], frames), 0);
        while (iaassl_stream_next_row(st, &row) == 1) rows.push_back(row);
    }
    iaassl_stream_free(st);
    return rows;
}

// Exact equality, not a tolerance: the same samples must give bit-identical rows. angle is
// compared even when has_angle is 0.
void expect_same(const IaaSslRow &a, const IaaSslRow &b) {
    EXPECT_EQ(a.time_s, b.time_s);
    EXPECT_EQ(a.outcome, b.outcome);
    EXPECT_EQ(a.has_angle, b.has_angle);
    EXPECT_EQ(a.angle, b.angle) << a.time_s;
    // ASSERT stops before the loop indexes talkers past a shorter row.
    ASSERT_EQ(a.n_talkers, b.n_talkers) << a.time_s;
    for (int i = 0; i < a.n_talkers; ++i) {
        EXPECT_EQ(a.talkers[i].id, b.talkers[i].id);
        EXPECT_EQ(a.talkers[i].angle, b.talkers[i].angle);
        EXPECT_EQ(a.talkers[i].speaking, b.talkers[i].speaking);
    }
}

void expect_same(const std::vector<IaaSslRow> &a, const std::vector<IaaSslRow> &b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) expect_same(a[i], b[i]);
}

// Each case is a chunk size in frames and a track flag, and Combine makes six cases.
class ChunkTest : public testing::TestWithParam<std::tuple<std::size_t, int>> {};

// The core fed whole, as iaassl_locate feeds it, against the C API fed in chunks.
TEST_P(ChunkTest, RowsAreTheCoresFedWhole) {
    const auto [chunk, track] = GetParam();
    const IaaSslStreamSettings s = settings(4, track);
    const Samples samples = meeting(s, {-50, 30, -50});
    // The core runs on its own default settings, with only track set, so the test also checks that
    // the C defaults map onto the core's.
    ssl_stream::StreamSettings core;
    core.track = track;
    ssl_stream::WindowStream stream(core);
    std::vector<ssl_stream::StreamRow> expected;
    // All frames go in one call: the sample count divided by 4 channels.
    stream.feed(samples.data(), samples.size() / 4, [&](const ssl_stream::StreamRow &r) { expected.push_back(r); });

    const auto rows = rows_of(s, samples, chunk);
    ASSERT_EQ(rows.size(), expected.size());
    int angles = 0, talkers = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ssl_stream::StreamRow &e = expected[i];
        // The time is the window's first sample at 16000 Hz, the rate these settings use.
        EXPECT_EQ(rows[i].time_s, static_cast<double>(e.start_sample) / 16000);
        EXPECT_EQ(rows[i].outcome, static_cast<int>(e.outcome));
        ASSERT_EQ(rows[i].has_angle, e.angle.has_value());
        // A row without an angle reports 0.
        EXPECT_EQ(rows[i].angle, e.angle.value_or(0));
        ASSERT_EQ(rows[i].n_talkers, static_cast<int>(e.talkers.size()));
        for (int t = 0; t < rows[i].n_talkers; ++t) {
            const ssl_stream::Talker &et = e.talkers[static_cast<std::size_t>(t)];
            EXPECT_EQ(rows[i].talkers[t].id, et.id);
            EXPECT_EQ(rows[i].talkers[t].angle, et.angle);
            EXPECT_EQ(rows[i].talkers[t].speaking, et.speaking);
        }
        angles += rows[i].has_angle;
        talkers = std::max(talkers, rows[i].n_talkers);
    }
    // More than six rows carry an angle, which shows that the three spoken turns were located.
    EXPECT_GT(angles, 6);
    // Tracking finds exactly two talkers, because the third turn returns to the first angle.
    // Without tracking, no talkers are reported.
    EXPECT_EQ(talkers, track ? 2 : 0);
    // The float feed must give exactly the rows of the int16 feed.
    expect_same(rows_of(s, samples, chunk, true), rows);
}

INSTANTIATE_TEST_SUITE_P(Chunks, ChunkTest,
                         testing::Combine(testing::Values(std::size_t{1}, std::size_t{777}, std::size_t{4096}), testing::Values(0, 1)));

TEST(IaaSslStreamTest, DelaysModeGivesEachPairsDelayPerFrame) {
    IaaSslStreamSettings s = settings(2, 0);
    s.mode = IAASSL_DELAYS;
    // The samples come from default two-channel settings, since the mode only changes what the
    // stream reports, not the scene.
    const auto rows = rows_of(s, meeting(settings(2, 0), {40}), 1000);
    // One row per 128-sample frame: one turn of 6 * 32 frames, doubled for its silence. This holds
    // when the settings' frames is 32.
    ASSERT_EQ(rows.size(), 6u * 32 * 2);
    EXPECT_EQ(rows[1].time_s, 128.0 / 16000);
    // Two microphones make one pair, hence one delay.
    EXPECT_EQ(rows[0].n_delays, 1);
    // Delays mode reports no angle.
    EXPECT_EQ(rows[0].has_angle, 0);
}

// Each refusal: NULL or a negative code, the reason in the tool's words, and nothing printed.
TEST(IaaSslStreamTest, RefusalsSayWhy) {
    struct Case {
        void (*change)(IaaSslStreamSettings &);
        const char *reason;
    };
    // Each case changes one field of a valid 4-channel, untracked base. The track case sets two
    // fields through the comma operator.
    const Case cases[] = {
        {[](IaaSslStreamSettings &s) { s.channels = 3; }, "the input has 3 channels; only 2 or 4 are supported"},
        {[](IaaSslStreamSettings &s) { s.spacing_cm = 1e30; }, "spacing_cm: value 1e+30 not in range 0.5 to 25"},
        {[](IaaSslStreamSettings &s) { s.rate = 0; },
         "unsupported sample rate 0 Hz (supported: 8000, 16000, 32000, 48000 Hz)"},
        {[](IaaSslStreamSettings &s) { s.spacing_cm = NAN; }, "spacing_cm: value nan not in range 0.5 to 25"},
        {[](IaaSslStreamSettings &s) { s.max_talkers = 17; }, "max_talkers: value 17 not in range 1 to 16"},
        {[](IaaSslStreamSettings &s) { s.forget = 5; }, "forget requires track"},
        {[](IaaSslStreamSettings &s) { s.remember = 60; }, "remember requires track"},
        {[](IaaSslStreamSettings &s) { s.geometry = 7; },
         "geometry: 7 not in {IAASSL_LINEAR, IAASSL_CIRCULAR}"},
        {[](IaaSslStreamSettings &s) { s.track = 1, s.mode = IAASSL_DELAYS; }, "tracking talkers needs the direction mode"},
        {[](IaaSslStreamSettings &s) { s.size = 8; }, "size: 8 is no size of IaaSslStreamSettings"},
    };
    // Capturing both streams lets the last check prove that refusals print nothing.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const Case &c : cases) {
        IaaSslStreamSettings s = settings(4, 0);
        c.change(s);
        char why[256];
        EXPECT_EQ(iaassl_stream_new(&s, why, sizeof why), nullptr);
        // Only the prefix is compared, so the reason may go on after it.
        EXPECT_EQ(std::string(why).substr(0, std::string(c.reason).size()), c.reason);
    }
    char why[8];
    // An 8-byte why holds 7 characters and the terminating NUL, so the reason is cut to fit and
    // stays terminated.
    EXPECT_EQ(iaassl_stream_new(nullptr, why, sizeof why), nullptr);
    EXPECT_STREQ(why, "no sett");
    const IaaSslStreamSettings s = settings(4, 0);
    // A NULL why with size 0 is accepted when no reason is needed.
    IaaSslStream *st = iaassl_stream_new(&s, nullptr, 0);
    IaaSslRow row;
    // Zero frames with NULL samples is a valid, empty feed.
    EXPECT_EQ(iaassl_stream_feed_s16(st, nullptr, 0), 0);
    EXPECT_EQ(iaassl_stream_feed_s16(st, nullptr, 1), IAASSL_STREAM_BAD_ARGUMENT);
    EXPECT_STREQ(iaassl_stream_last_error(st), "no samples (NULL)");
    EXPECT_EQ(iaassl_stream_next_row(st, nullptr), IAASSL_STREAM_BAD_ARGUMENT);
    EXPECT_EQ(iaassl_stream_next_row(st, &row), 0);
    // A successful call clears the error left by the previous refused call.
    EXPECT_STREQ(iaassl_stream_last_error(st), "");
    EXPECT_EQ(iaassl_stream_feed_f32(nullptr, nullptr, 0), IAASSL_STREAM_BAD_ARGUMENT);
    EXPECT_EQ(iaassl_stream_next_row(nullptr, &row), IAASSL_STREAM_BAD_ARGUMENT);
    EXPECT_EQ(iaassl_stream_reset(nullptr), IAASSL_STREAM_BAD_ARGUMENT);
    // Even with no stream, last_error returns a worded reason.
    EXPECT_STREQ(iaassl_stream_last_error(nullptr), "no stream (NULL)");
    iaassl_stream_free(st);
    iaassl_stream_free(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr(), "");
}

// A reaction of 1 second lets the framing switch within one six-row turn of the meeting.
IaaSslFrameSettings frame_settings() {
    IaaSslFrameSettings f;
    iaassl_stream_frame_settings_init(&f);
    f.width = 1920;
    f.height = 1080;
    f.reaction = 1; // shorter than a turn of the meeting
    f.hold = 2;
    return f;
}

// The crop at the end of each row and at video frames 1/30 s apart, after taking each row.
std::vector<IaaSslCrop> crops_of(IaaSslStream *st, const Samples &samples, std::size_t chunk_frames) {
    std::vector<IaaSslCrop> crops;
    IaaSslRow row;
    IaaSslCrop crop;
    for (std::size_t at = 0; at < samples.size(); at += chunk_frames * 4) {
        // Four channels are assumed when converting samples to frames.
        EXPECT_EQ(iaassl_stream_feed_s16(st, &samples[at], std::min(chunk_frames, (samples.size() - at) / 4)), 0);
        while (iaassl_stream_next_row(st, &row) == 1)
            for (double t = row.time_s + 0.256; t < row.time_s + 0.512; t += 1.0 / 30) {
                EXPECT_EQ(iaassl_stream_crop(st, t, &crop), 0);
                crops.push_back(crop);
            }
    }
    return crops;
}

// The core's director fed the core's rows as iaassl_locate feeds it, against the C API in chunks.
TEST(IaaSslStreamTest, CropsAreTheDirectorsFedTheToolsWay) {
    const IaaSslStreamSettings s = settings(4, 1);
    // The turns alternate between two angles, which gives the director a pair to show besides room
    // and speaker shots.
    const Samples samples = meeting(s, {-20, 0, -20, 0});
    ssl_stream::StreamSettings core;
    core.track = true;
    ssl_stream::WindowStream stream(core);
    ssl_stream::Camera camera;
    camera.width = 1920;
    camera.height = 1080;
    // The aspect is 16/9, the shape of the 1920x1080 picture, as the C API derives it from the
    // frame settings.
    ssl_stream::FramingDirector director(camera, {1, 2, 8, 10, 2}, 16.0 / 9);
    std::vector<ssl_stream::Framing> expected;
    stream.feed(samples.data(), samples.size() / 4, [&](const ssl_stream::StreamRow &r) {
        // Windows are added at the row's end, start plus 0.256 s, and queried at the same times
        // crops_of uses.
        const double start_s = static_cast<double>(r.start_sample) / 16000;
        director.add_window(start_s + 0.256, r.talkers);
        for (double t = start_s + 0.256; t < start_s + 0.512; t += 1.0 / 30) expected.push_back(director.at(t));
    });
    std::set<std::string> shots;
    // Three chunk sizes: one frame, 4096 frames, and the whole meeting in one feed.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{4096}, samples.size() / 4}) {
        IaaSslStream *st = iaassl_stream_new(&s, nullptr, 0);
        const IaaSslFrameSettings f = frame_settings();
        // Framing is set once per stream, and the reset between runs must keep it.
        ASSERT_EQ(iaassl_stream_frame(st, &f), 0);
        // The stream is reset after each run, so the second run must reproduce the first exactly,
        // from a fresh start.
        for (int run = 0; run < 2; ++run, iaassl_stream_reset(st)) { // the second framed afresh
            const auto crops = crops_of(st, samples, chunk);
            ASSERT_EQ(crops.size(), expected.size());
            for (std::size_t i = 0; i < crops.size(); ++i) {
                const ssl_stream::Framing &e = expected[i];
                EXPECT_EQ(std::vector<int>({crops[i].x, crops[i].y, crops[i].width, crops[i].height}),
                          std::vector<int>({e.crop.x, e.crop.y, e.crop.width, e.crop.height})) << i;
                EXPECT_STREQ(iaassl_stream_shot_name(crops[i].shot), ssl_stream::shot_word(e.shot));
                EXPECT_EQ(std::vector<int>(crops[i].ids, crops[i].ids + crops[i].n_ids), e.ids);
                shots.insert(iaassl_stream_shot_name(crops[i].shot));
            }
        }
        iaassl_stream_free(st);
    }
    // Across both angles, the director must have used all three shots.
    EXPECT_EQ(shots, (std::set<std::string>{"room", "speaker", "pair"}));
}

// Each refusal of framing: a negative code, the reason in the tool's words, the stream unharmed.
TEST(IaaSslStreamTest, FramingRefusalsSayWhy) {
    struct Case {
        void (*change)(IaaSslFrameSettings &);
        const char *reason;
    };
    const Case cases[] = {
        {[](IaaSslFrameSettings &f) { f.width = 1; }, "width: value 1 not in range 2 to 65536"},
        {[](IaaSslFrameSettings &f) { f.fov = 180; }, "fov: value 180 not in range 10 to 170"},
        {[](IaaSslFrameSettings &f) { f.max_zoom = NAN; }, "max_zoom: value nan not in range 1 to 8"},
        {[](IaaSslFrameSettings &f) { f.group_after = 0; }, "group_after: value 0 not in range 0.5 to 600"},
        {[](IaaSslFrameSettings &f) { f.lens = 2; }, "lens: 2 not in {IAASSL_RECTILINEAR, IAASSL_PANORAMA}"},
        {[](IaaSslFrameSettings &f) { f.size = 16; }, "size: 16 is no size of IaaSslFrameSettings"},
    };
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // A tracking stream is needed for framing, and the plain one checks the refusal.
    const IaaSslStreamSettings tracking = settings(4, 1), plain = settings(4, 0);
    IaaSslStream *st = iaassl_stream_new(&tracking, nullptr, 0);
    IaaSslCrop crop;
    // Crop fails until framing has been set.
    EXPECT_EQ(iaassl_stream_crop(st, 0, &crop), IAASSL_STREAM_BAD_ARGUMENT);
    EXPECT_STREQ(iaassl_stream_last_error(st), "no framing: call iaassl_stream_frame first");
    for (const Case &c : cases) {
        IaaSslFrameSettings f = frame_settings();
        c.change(f);
        EXPECT_EQ(iaassl_stream_frame(st, &f), IAASSL_STREAM_BAD_ARGUMENT);
        EXPECT_EQ(std::string(iaassl_stream_last_error(st)).substr(0, std::string(c.reason).size()), c.reason);
    }
    // Refused frame settings leave the stream without framing.
    EXPECT_EQ(iaassl_stream_crop(st, 0, &crop), IAASSL_STREAM_BAD_ARGUMENT);
    EXPECT_EQ(iaassl_stream_frame(st, nullptr), IAASSL_STREAM_BAD_ARGUMENT);
    EXPECT_STREQ(iaassl_stream_last_error(st), "no frame settings (NULL)");
    const IaaSslFrameSettings f = frame_settings();
    ASSERT_EQ(iaassl_stream_frame(st, &f), 0);
    EXPECT_EQ(iaassl_stream_crop(st, 0, nullptr), IAASSL_STREAM_BAD_ARGUMENT);
    EXPECT_EQ(iaassl_stream_crop(st, NAN, &crop), IAASSL_STREAM_BAD_ARGUMENT);
    // At time 0, before any row, the crop is the whole picture as a room shot with no ids.
    EXPECT_EQ(iaassl_stream_crop(st, 0, &crop), 0);
    EXPECT_EQ(std::vector<int>({crop.x, crop.y, crop.width, crop.height, crop.shot, crop.n_ids}),
              std::vector<int>({0, 0, 1920, 1080, IAASSL_SHOT_ROOM, 0}));
    iaassl_stream_free(st);
    st = iaassl_stream_new(&plain, nullptr, 0);
    // A stream that does not track refuses framing.
    EXPECT_EQ(iaassl_stream_frame(st, &f), IAASSL_STREAM_BAD_ARGUMENT);
    EXPECT_STREQ(iaassl_stream_last_error(st), "frame requires track");
    iaassl_stream_free(st);
    EXPECT_EQ(iaassl_stream_frame(nullptr, &f), IAASSL_STREAM_BAD_ARGUMENT);
    EXPECT_EQ(iaassl_stream_crop(nullptr, 0, &crop), IAASSL_STREAM_BAD_ARGUMENT);
    EXPECT_EQ(testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr(), "");
}

TEST(IaaSslStreamTest, TheLibrarysNotesGoToTheCallback) {
    IaaSslStreamSettings s = settings(2, 0);
    std::vector<std::string> notes;
    s.notes = [](void *user, const char *note) { static_cast<std::vector<std::string> *>(user)->push_back(note); };
    s.notes_user = &notes;
    testing::internal::CaptureStdout();
    // Creating a stream alone produces notes. Because stdout stays empty, notes go only to the
    // callback when one is set.
    iaassl_stream_free(iaassl_stream_new(&s, nullptr, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(notes.empty());
}

std::size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    // In glibc's mallinfo2, uordblks counts bytes in allocated chunks and hblkhd counts bytes in
    // mmapped blocks.
    return m.uordblks + m.hblkhd;
#endif
}

// Every tenth with a tracker, whose set-up takes the longest.
TEST(IaaSslStreamTest, TenThousandStreamsLeaveTheHeapAsItWas) {
    const IaaSslStreamSettings plain = settings(4, 0), tracking = settings(4, 1);
    // i % 10 is zero at 0, 10, 20 and so on, so one stream in ten uses the tracking settings.
    const auto make_and_free = [&](int count) {
        for (int i = 0; i < count; ++i) iaassl_stream_free(iaassl_stream_new(i % 10 ? &plain : &tracking, nullptr, 0));
    };
    // The ten warm-up streams are created before the baseline is measured.
    make_and_free(10); // the loader's and the runtime's first allocations
    const std::size_t before = heap_in_use();
    make_and_free(10000);
    const std::size_t after = heap_in_use();
    std::printf("heap in use: %zu bytes before, %zu after 10000 streams\n", before, after);
    // Growth over ten thousand streams must stay within 4096 bytes, well under a byte per stream.
    EXPECT_LE(after, before + 4096);
}

TEST(IaaSslStreamTest, TwoStreamsInTwoThreadsGiveTheirRowsAlone) {
    const IaaSslStreamSettings four = settings(4, 1), two = settings(2, 1);
    const Samples a = meeting(four, {-50, 30}), b = meeting(two, {60, -20});
    // Each stream is first run alone, with different channels and chunk sizes.
    const auto alone_a = rows_of(four, a, 777), alone_b = rows_of(two, b, 4096);
    std::vector<IaaSslRow> together_a, together_b;
    // The second stream runs on another thread while the first runs here, and both must match
    // their solo rows.
    std::thread other([&] { together_b = rows_of(two, b, 4096); });
    together_a = rows_of(four, a, 777);
    other.join();
    expect_same(together_a, alone_a);
    expect_same(together_b, alone_b);
}

} // namespace
