// When the framing director changes the shot and how it moves: the rules every face offers
// under the same names and defaults. The README says why each default is what it is.
#ifndef SSL_STREAM_FRAMING_RULES_H
#define SSL_STREAM_FRAMING_RULES_H

#include "stream_settings.h"

namespace ssl_stream {

struct FramingRules {
    double reaction_s = 2;    // speech before the camera goes to a new speaker
    double hold_s = 4;        // the least time on a shot
    double pair_within_s = 8; // two people alternating with turns this close share a pair shot
    double group_after_s = 10; // no one holding the floor this long: everyone known
    double max_zoom = 2;      // the speaker shot's width is the picture's over this
};

// Speech that pauses for less than this is still one turn: a breath between sentences.
constexpr double kTurnPauseS = 1;
// Silence this many times group-after widens the group to the whole room.
constexpr double kRoomAfterGroups = 2;
// Moves of more than this share of the picture's width are cuts; shorter ones pan.
constexpr double kCutShare = 1.0 / 3;
// A pan's top speed, in picture widths per second.
constexpr double kPanSpeed = 0.25;
// A framed person may drift this share of the crop's width off its centre before it follows.
constexpr double kDriftShare = 1.0 / 6;
// Room left beside each outermost person of a pair or group, a share of a speaker shot's width.
constexpr double kMarginShare = 0.25;

constexpr OptionRange kReactionS{0, 30};
constexpr OptionRange kHoldS{0, 60};
constexpr OptionRange kPairWithinS{0, 60};
constexpr OptionRange kGroupAfterS{0.5, 600};
constexpr OptionRange kMaxZoom{1, 8};

} // namespace ssl_stream

#endif
