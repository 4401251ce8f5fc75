#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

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
    const auto mics = linear_array(s.channels, s.spacing_cm / 100);
    const int frames_per_turn = 6 * s.frames;
    Samples samples;
    for (double angle : angles) {
        Scene scene(far_field_delays(mics, angle + 90, 331.0 + 0.6 * s.temperature, s.rate), 30, 0.1, 5);
        const std::size_t at = samples.size();
        samples.resize(at + static_cast<std::size_t>(2 * frames_per_turn * 128 * s.channels));
        for (int f = 0; f < frames_per_turn; ++f) scene.next_frame(&samples[at + static_cast<std::size_t>(f * 128 * s.channels)]);
    }
    return samples;
}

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
    IaaSslStream *st = iaassl_stream_new(&s, why, sizeof why);
    EXPECT_NE(st, nullptr) << why;
    const auto channels = static_cast<std::size_t>(s.channels);
    std::vector<IaaSslRow> rows;
    IaaSslRow row;
    for (std::size_t at = 0; at < samples.size(); at += chunk_frames * channels) {
        const std::size_t frames = std::min(chunk_frames, (samples.size() - at) / channels);
        std::vector<float> floats(samples.begin() + at, samples.begin() + at + frames * channels);
        for (float &v : floats) v /= 32768;
        EXPECT_EQ(as_float ? iaassl_stream_feed_f32(st, floats.data(), frames)
                           : iaassl_stream_feed_s16(st, &samples[at], frames), 0);
        while (iaassl_stream_next_row(st, &row) == 1) rows.push_back(row);
    }
    iaassl_stream_free(st);
    return rows;
}

void expect_same(const IaaSslRow &a, const IaaSslRow &b) {
    EXPECT_EQ(a.time_s, b.time_s);
    EXPECT_EQ(a.outcome, b.outcome);
    EXPECT_EQ(a.has_angle, b.has_angle);
    EXPECT_EQ(a.angle, b.angle) << a.time_s;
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

class ChunkTest : public testing::TestWithParam<std::tuple<std::size_t, int>> {};

// The core fed whole, as iaassl_locate feeds it, against the C API fed in chunks.
TEST_P(ChunkTest, RowsAreTheCoresFedWhole) {
    const auto [chunk, track] = GetParam();
    const IaaSslStreamSettings s = settings(4, track);
    const Samples samples = meeting(s, {-50, 30, -50});
    ssl_stream::StreamSettings core;
    core.track = track;
    ssl_stream::WindowStream stream(core);
    std::vector<ssl_stream::StreamRow> expected;
    stream.feed(samples.data(), samples.size() / 4, [&](const ssl_stream::StreamRow &r) { expected.push_back(r); });

    const auto rows = rows_of(s, samples, chunk);
    ASSERT_EQ(rows.size(), expected.size());
    int angles = 0, talkers = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ssl_stream::StreamRow &e = expected[i];
        EXPECT_EQ(rows[i].time_s, static_cast<double>(e.start_sample) / 16000);
        EXPECT_EQ(rows[i].outcome, static_cast<int>(e.outcome));
        ASSERT_EQ(rows[i].has_angle, e.angle.has_value());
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
    EXPECT_GT(angles, 6);
    EXPECT_EQ(talkers, track ? 2 : 0);
    expect_same(rows_of(s, samples, chunk, true), rows);
}

INSTANTIATE_TEST_SUITE_P(Chunks, ChunkTest,
                         testing::Combine(testing::Values(std::size_t{1}, std::size_t{777}, std::size_t{4096}), testing::Values(0, 1)));

TEST(IaaSslStreamTest, DelaysModeGivesEachPairsDelayPerFrame) {
    IaaSslStreamSettings s = settings(2, 0);
    s.mode = IAASSL_DELAYS;
    const auto rows = rows_of(s, meeting(settings(2, 0), {40}), 1000);
    ASSERT_EQ(rows.size(), 6u * 32 * 2);
    EXPECT_EQ(rows[1].time_s, 128.0 / 16000);
    EXPECT_EQ(rows[0].n_delays, 1);
    EXPECT_EQ(rows[0].has_angle, 0);
}

// Each refusal: NULL or a negative code, the reason in the tool's words, and nothing printed.
TEST(IaaSslStreamTest, RefusalsSayWhy) {
    struct Case {
        void (*change)(IaaSslStreamSettings &);
        const char *reason;
    };
    const Case cases[] = {
        {[](IaaSslStreamSettings &s) { s.channels = 3; }, "the input has 3 channels; only 2 or 4 are supported"},
        {[](IaaSslStreamSettings &s) { s.spacing_cm = 1e30; }, "spacing_cm: value 1e+30 not in range 0.5 to 25"},
        {[](IaaSslStreamSettings &s) { s.rate = 0; },
         "unsupported sample rate 0 Hz (supported: 8000, 16000, 32000, 48000 Hz)"},
        {[](IaaSslStreamSettings &s) { s.spacing_cm = NAN; }, "spacing_cm: value nan not in range 0.5 to 25"},
        {[](IaaSslStreamSettings &s) { s.max_talkers = 17; }, "max_talkers: value 17 not in range 1 to 16"},
        {[](IaaSslStreamSettings &s) { s.forget = 5; }, "forget requires track"},
        {[](IaaSslStreamSettings &s) { s.geometry = 7; },
         "geometry: 7 not in {IAASSL_LINEAR, IAASSL_CIRCULAR}"},
        {[](IaaSslStreamSettings &s) { s.track = 1, s.mode = IAASSL_DELAYS; }, "tracking talkers needs the direction mode"},
        {[](IaaSslStreamSettings &s) { s.size = 8; }, "size: 8 is no size of IaaSslStreamSettings"},
    };
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const Case &c : cases) {
        IaaSslStreamSettings s = settings(4, 0);
        c.change(s);
        char why[256];
        EXPECT_EQ(iaassl_stream_new(&s, why, sizeof why), nullptr);
        EXPECT_EQ(std::string(why).substr(0, std::string(c.reason).size()), c.reason);
    }
    char why[8];
    EXPECT_EQ(iaassl_stream_new(nullptr, why, sizeof why), nullptr);
    EXPECT_STREQ(why, "no sett");
    const IaaSslStreamSettings s = settings(4, 0);
    IaaSslStream *st = iaassl_stream_new(&s, nullptr, 0);
    IaaSslRow row;
    EXPECT_EQ(iaassl_stream_feed_s16(st, nullptr, 0), 0);
    EXPECT_EQ(iaassl_stream_feed_s16(st, nullptr, 1), IAASSL_STREAM_BAD_ARGUMENT);
    EXPECT_STREQ(iaassl_stream_last_error(st), "no samples (NULL)");
    EXPECT_EQ(iaassl_stream_next_row(st, nullptr), IAASSL_STREAM_BAD_ARGUMENT);
    EXPECT_EQ(iaassl_stream_next_row(st, &row), 0);
    EXPECT_STREQ(iaassl_stream_last_error(st), "");
    EXPECT_EQ(iaassl_stream_feed_f32(nullptr, nullptr, 0), IAASSL_STREAM_BAD_ARGUMENT);
    EXPECT_EQ(iaassl_stream_next_row(nullptr, &row), IAASSL_STREAM_BAD_ARGUMENT);
    EXPECT_EQ(iaassl_stream_reset(nullptr), IAASSL_STREAM_BAD_ARGUMENT);
    EXPECT_STREQ(iaassl_stream_last_error(nullptr), "no stream (NULL)");
    iaassl_stream_free(st);
    iaassl_stream_free(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr(), "");
}

TEST(IaaSslStreamTest, TheLibrarysNotesGoToTheCallback) {
    IaaSslStreamSettings s = settings(2, 0);
    std::vector<std::string> notes;
    s.notes = [](void *user, const char *note) { static_cast<std::vector<std::string> *>(user)->push_back(note); };
    s.notes_user = &notes;
    testing::internal::CaptureStdout();
    iaassl_stream_free(iaassl_stream_new(&s, nullptr, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(notes.empty());
}

std::size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

// Every tenth with a tracker, whose set-up takes the longest.
TEST(IaaSslStreamTest, TenThousandStreamsLeaveTheHeapAsItWas) {
    const IaaSslStreamSettings plain = settings(4, 0), tracking = settings(4, 1);
    const auto make_and_free = [&](int count) {
        for (int i = 0; i < count; ++i) iaassl_stream_free(iaassl_stream_new(i % 10 ? &plain : &tracking, nullptr, 0));
    };
    make_and_free(10); // the loader's and the runtime's first allocations
    const std::size_t before = heap_in_use();
    make_and_free(10000);
    const std::size_t after = heap_in_use();
    std::printf("heap in use: %zu bytes before, %zu after 10000 streams\n", before, after);
    EXPECT_LE(after, before + 4096);
}

TEST(IaaSslStreamTest, TwoStreamsInTwoThreadsGiveTheirRowsAlone) {
    const IaaSslStreamSettings four = settings(4, 1), two = settings(2, 1);
    const Samples a = meeting(four, {-50, 30}), b = meeting(two, {60, -20});
    const auto alone_a = rows_of(four, a, 777), alone_b = rows_of(two, b, 4096);
    std::vector<IaaSslRow> together_a, together_b;
    std::thread other([&] { together_b = rows_of(two, b, 4096); });
    together_a = rows_of(four, a, 777);
    other.join();
    expect_same(together_a, alone_a);
    expect_same(together_b, alone_b);
}

} // namespace
