// The camera operator: from the talkers the tracker follows, window by window, it decides whom
// the picture shows, and for any video frame's time gives the crop of the source picture.
// Pure logic: time is what it is handed.
#ifndef SSL_STREAM_FRAMING_DIRECTOR_H
#define SSL_STREAM_FRAMING_DIRECTOR_H

#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "camera.h"
#include "crop.h"
#include "framing_rules.h"
#include "track/talker.h"
#include "view_move.h"

namespace ssl_stream {

enum class Shot { room, group, pair, speaker };
const char *shot_word(Shot shot);

struct Framing {
    Crop crop;
    Shot shot = Shot::room;
    std::vector<int> ids; // whom the shot frames, in id order; none for the room
};

class FramingDirector {
public:
    // `aspect` is the output's width over its height. A StreamError where the camera or the
    // rules are out of their ranges.
    FramingDirector(const Camera &camera, const FramingRules &rules, double aspect);

    // The talkers known after a window that ended at `time_s`, in id order; times never go back.
    void add_window(double time_s, const std::vector<Talker> &talkers);
    // The framing of a video frame at `time_s`, from the windows added so far.
    Framing at(double time_s) const;

private:
    // One person's latest stretch of speech; pauses shorter than kTurnPauseS do not end it.
    struct Voice {
        double since = 0;
        double last_heard = 0;
    };
    // A stretch of speech that lasted the reaction time: that person held the floor.
    struct Turn {
        int id;
        double start;
        double end;
    };
    struct Plan {
        Shot shot;
        std::vector<int> ids;
        View view;
    };

    void hear(double time_s, const std::vector<Talker> &talkers);
    std::vector<int> floor_holders(double time_s) const;
    void note_turn(int id);
    bool pairs_with(int id, int other, double time_s) const;
    // The index of `id`'s latest turn among the first `before`.
    std::optional<std::size_t> last_turn_of(int id, std::size_t before) const;
    std::optional<Plan> wanted(double time_s) const;
    Plan framing_of(Shot shot, std::vector<int> ids) const;
    double x_of(int id) const;
    bool same_shot(const Plan &plan) const;
    void follow(const Plan &plan, double time_s);
    void take(const Plan &plan, double time_s);

    Camera camera_;
    FramingRules rules_;
    CropFrame frame_;
    double speaker_width_;
    std::vector<Talker> known_;
    std::map<int, Voice> voices_;
    std::deque<Turn> turns_; // the latest, oldest first
    double last_floor_s_ = 0;  // when someone last held the floor
    double last_speech_s_ = 0; // when anyone last spoke
    bool started_ = false;
    Plan shot_;
    double shot_since_s_;
    ViewMove move_;
};

} // namespace ssl_stream

#endif
