/*
 * Drives a FramingDirector with scripted meetings, checks which shot it takes and where the crop
 * lands, and checks picture_x for both lenses. Meeting advances time one window at a time and
 * marks only the named speaker as speaking. It hands every seat to the director, and now() reads
 * the framing at the current time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <random>
#include <vector>

#include "frame/framing_director.h"

using namespace ssl_stream;

namespace {

constexpr double kWindowS = 0.256;
constexpr double kFps = 30;

// A made-up meeting: who sits where, who speaks when, handed to a director window by window.
class Meeting {
public:
    explicit Meeting(Camera camera = {}, FramingRules rules = {}) : camera_(camera), director_(camera, rules, 16.0 / 9) {}

    void seat(int id, double angle) { seats_.push_back({id, angle, false}); }
    // `speaker` (0: no one) talks for `seconds`; `walk` degrees a second moves them.
    void talk(int speaker, double seconds, double walk = 0) {
        // Windows are added until time reaches the end, so a call may run past its seconds by part
        // of a window.
        for (double end = time_ + seconds; time_ < end; time_ += kWindowS) {
            for (auto &t : seats_) {
                // Ids start at 1, so speaker 0 leaves everyone silent.
                t.speaking = t.id == speaker;
                if (t.speaking) t.angle += walk * kWindowS;
            }
            director_.add_window(time_, seats_);
        }
    }
    Framing now() const { return director_.at(time_); }
    double x_of(int id) const {
        for (const auto &t : seats_)
            if (t.id == id) return picture_x(camera_, t.angle);
        return -1;
    }
    const FramingDirector &director() const { return director_; }
    double time() const { return time_; }

private:
    Camera camera_;
    FramingDirector director_;
    std::vector<Talker> seats_;
    double time_ = 0;
};

// Inclusive at both edges.
bool frames(const Crop &crop, double x) { return x >= crop.x && x <= crop.x + crop.width; }

TEST(FramingDirector, FramesTheFirstSpeakerAfterTheReactionAndIgnoresAnInterjection) {
    Meeting m;
    m.seat(1, 15);
    m.seat(2, -30);
    // 1.7 s of speech falls short of the 2 s reaction, and 0.6 s more passes it. The speaker shot
    // is 3840 / 2 = 1920 wide, centred on the talker to within even-pixel rounding.
    m.talk(1, FramingRules{}.reaction_s - 0.3);
    EXPECT_EQ(m.now().shot, Shot::room);
    m.talk(1, 0.6);
    const Framing first = m.now();
    EXPECT_EQ(first.shot, Shot::speaker);
    EXPECT_EQ(first.ids, std::vector<int>{1});
    EXPECT_EQ(first.crop.width, 1920);
    EXPECT_NEAR(first.crop.x + first.crop.width / 2, m.x_of(1), 2);
    m.talk(1, 5);
    // 0.8 s never lasts the reaction time, so talker 2 never holds the floor and the crop stays.
    m.talk(2, 0.8); // "yes"
    m.talk(1, 3);
    EXPECT_EQ(m.now().ids, std::vector<int>{1});
    EXPECT_EQ(m.now().crop, first.crop);
}

TEST(FramingDirector, TwoPeopleTradingTurnsShareAPairShot) {
    Meeting m;
    m.seat(1, 25);
    m.seat(2, -15);
    m.seat(3, -60);
    m.talk(1, 4);
    m.talk(2, 4);
    // Talker 1 has no turn before 2's, so the alternation test fails and 2 gets a speaker shot.
    EXPECT_EQ(m.now().ids, std::vector<int>{2});
    m.talk(1, 4);
    m.talk(2, 4);
    // Once talker 1 holds the floor again, the turns run 1, 2, 1 with short gaps and the pair is
    // taken.
    const Framing pair = m.now();
    EXPECT_EQ(pair.shot, Shot::pair);
    EXPECT_EQ(pair.ids, (std::vector<int>{1, 2}));
    EXPECT_TRUE(frames(pair.crop, m.x_of(1)) && frames(pair.crop, m.x_of(2)));
    m.talk(1, 4);
    EXPECT_EQ(m.now().crop, pair.crop);
}

TEST(FramingDirector, SilenceWidensToTheGroupThenTheRoom) {
    FramingRules rules;
    Meeting m({}, rules);
    m.seat(1, 40);
    m.seat(2, 10);
    m.talk(1, 5);
    // The floor was last held just before 5 s, so group_after_s has not passed by about 14 s; 1.5
    // s more crosses it.
    m.talk(0, rules.group_after_s - 1);
    EXPECT_EQ(m.now().shot, Shot::speaker);
    m.talk(0, 1.5);
    const Framing group = m.now();
    EXPECT_EQ(group.shot, Shot::group);
    EXPECT_EQ(group.ids, (std::vector<int>{1, 2}));
    EXPECT_TRUE(frames(group.crop, m.x_of(1)) && frames(group.crop, m.x_of(2)));
    // Twice group_after_s since the last speech brings the room, which is the whole 3840 by 2160
    // picture at 16:9.
    m.talk(0, rules.group_after_s);
    EXPECT_EQ(m.now().shot, Shot::room);
    EXPECT_EQ(m.now().crop, (Crop{0, 0, 3840, 2160}));
}

TEST(FramingDirector, ANewSpeakerWaitsForTheHoldAndTwoAtOnceShareAShot) {
    FramingRules rules;
    rules.reaction_s = 1;
    rules.hold_s = 6;
    Meeting m({}, rules);
    m.seat(1, 30);
    m.seat(2, -30);
    m.talk(1, 1.1);
    // This is the window in which talker 1 was taken, which starts the 6 s hold.
    const double framed = m.time() - kWindowS;
    EXPECT_EQ(m.now().ids, std::vector<int>{1});
    m.talk(2, framed + rules.hold_s - m.time() - 0.3);
    EXPECT_EQ(m.now().ids, std::vector<int>{1});
    m.talk(2, 0.6);
    EXPECT_EQ(m.now().ids, std::vector<int>{2});
    rules.hold_s = 0;
    Meeting both({}, rules);
    both.seat(1, 30);
    both.seat(2, -30);
    both.talk(0, 1);
    // Each call adds one window. The 0.256 s gaps stay under kTurnPauseS, so both stretches keep
    // growing and both pass the 1 s reaction.
    for (int w = 0; w < 8; ++w) both.talk(w % 2 ? 1 : 2, 0.256); // both heard in every second
    EXPECT_EQ(both.now().shot, Shot::pair);
}

TEST(FramingDirector, FollowsAWalkingTalkerWithAPanAndIgnoresJitter) {
    Meeting m;
    m.seat(1, -10);
    m.talk(1, 3);
    const Crop still = m.now().crop;
    // 1.5 degrees a second over one window is about 0.38 degrees, far inside the 1920 / 6 = 320 px
    // drift allowed.
    for (int i = 0; i < 8; ++i) m.talk(1, kWindowS, i % 2 ? 1.5 : -1.5); // tenths of a degree
    EXPECT_EQ(m.now().crop, still);
    double t = m.time();
    m.talk(1, 10, 3);
    int last_x = m.director().at(t).crop.x;
    for (; t < m.time(); t += 1 / kFps) {
        const int x = m.director().at(t).crop.x;
        // This is the pan's top speed per video frame, 0.25 * 3840 / 30 = 32 px, plus 2 px for
        // even rounding.
        EXPECT_LE(std::abs(x - last_x), kPanSpeed * 3840 / kFps + 2) << t;
        last_x = x;
    }
    EXPECT_TRUE(frames(m.now().crop, m.x_of(1)));
    EXPECT_NE(m.now().crop.x, still.x);
}

TEST(FramingDirector, TheCropStaysInsideThePictureAndWithinTheZoom) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int run = 0; run < 20; ++run) {
        Camera camera{1280 + 2 * int(unit(rng) * 1000), 720 + 2 * int(unit(rng) * 500),
                      run % 2 ? Lens::panorama : Lens::rectilinear, 30 + 120 * unit(rng), 360 * unit(rng), run % 3 == 0};
        // Reaction and hold run 0..3 s, pair_within is 8 s, group_after is 1..6 s, and max_zoom is
        // 1..4.
        FramingRules rules{3 * unit(rng), 3 * unit(rng), 8, 1 + 5 * unit(rng), 1 + 3 * unit(rng)};
        const double aspect = run % 4 ? 16.0 / 9 : 4.0 / 3;
        FramingDirector director(camera, rules, aspect);
        std::vector<Talker> talkers{{1, 180 * unit(rng) - 90}, {2, 360 * unit(rng)}, {3, 180 * unit(rng) - 90}};
        for (double t = 0; t < 60; t += kWindowS) {
            for (auto &k : talkers) k.speaking = unit(rng) < 0.2;
            if (unit(rng) < 0.05) talkers[0].angle = 360 * unit(rng);
            director.add_window(t, talkers);
            const Crop c = director.at(t + kWindowS / 2).crop;
            ASSERT_TRUE(c.x >= 0 && c.y >= 0 && c.x + c.width <= camera.width && c.y + c.height <= camera.height);
            // The crop is no narrower than the room over max_zoom, less 2 px for rounding.
            ASSERT_GE(c.width, std::min(double(camera.width), camera.height * aspect) / rules.max_zoom - 2);
            ASSERT_NEAR(double(c.width) / c.height, aspect, 0.02);
        }
    }
}

TEST(Camera, PlacesAnglesAsTheLensSeesThem) {
    Camera lens;
    EXPECT_DOUBLE_EQ(picture_x(lens, 0), 1920);
    // tan 45° over tan 45° is a full half-width, which is the left edge. -80° lies outside the 90°
    // view and clamps to the right edge.
    EXPECT_NEAR(picture_x(lens, 45), 0, 1e-9);
    EXPECT_NEAR(picture_x(lens, -80), 3840, 1e-9);
    lens.mirror = true;
    EXPECT_NEAR(picture_x(lens, 45), 3840, 1e-9);
    Camera panorama{3600, 900, Lens::panorama};
    // A panorama maps 180° to half its width. 350 wraps to -10, so 1800 + 1800 * 10/180 = 1900.
    // With offset 170, -175 becomes 15 and 171 becomes 1, giving 1650 and 1790.
    EXPECT_NEAR(picture_x(panorama, 350), 1900, 1e-9);
    EXPECT_NEAR(picture_x(panorama, 90), 900, 1e-9);
    panorama.array_offset_deg = 170;
    EXPECT_NEAR(picture_x(panorama, -175), 1650, 1e-9);
    EXPECT_NEAR(picture_x(panorama, 171), 1790, 1e-9);
}

TEST(FramingDirector, APanoramaWrapsATalkerNearItsSeamToTheEdge) {
    Camera panorama{3600, 900, Lens::panorama, 90, 180};
    Meeting m(panorama);
    m.seat(1, 5); // just left of the seam behind the lens's axis: the picture's right edge
    m.talk(1, 4);
    const Crop c = m.now().crop;
    EXPECT_EQ(m.now().shot, Shot::speaker);
    EXPECT_EQ(c.x + c.width, 3600);
    // The room is min(3600, 900 * 16/9) = 1600 wide, so the speaker shot is 800. The talker at 5 -
    // 180 = -175 stands at 3550, and the centre clamps to 3200.
    EXPECT_EQ(c.width, 800);
}

} // namespace
