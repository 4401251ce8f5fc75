/*
 * Turns each window's talkers into a shot and a crop that moves gradually. hear keeps each
 * person's current stretch of speech and records it as a turn once it lasts the reaction time.
 * wanted picks a shot from who holds the floor, the recent turns and how long silence has lasted.
 * add_window follows the current shot when it frames the same people, and takes a different one
 * only after the hold. at only reads the latest ViewMove.
 */
#include "framing_director.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "stream_error.h"

namespace ssl_stream {

namespace {
// Enough turns to see two people alternating.
constexpr std::size_t kTurnsKept = 8;

void check_range(double value, OptionRange range, const char *name) {
    // Written negated so that NaN fails as well.
    if (!(value >= range.lowest && value <= range.highest))
        throw StreamError(std::string(name) + " must be within " + std::to_string(range.lowest) + " and " +
                          std::to_string(range.highest));
}

// Returns the camera so the check runs in the constructor's initialiser list, before frame_ is
// built from it.
const Camera &checked(const Camera &camera, const FramingRules &rules, double aspect) {
    if (camera.width < 2 || camera.height < 2 || !(aspect > 0)) throw StreamError("the picture has no size");
    check_range(camera.fov_deg, kFovDeg, "fov");
    check_range(rules.reaction_s, kReactionS, "reaction");
    check_range(rules.hold_s, kHoldS, "hold");
    check_range(rules.pair_within_s, kPairWithinS, "pair-within");
    check_range(rules.group_after_s, kGroupAfterS, "group-after");
    check_range(rules.max_zoom, kMaxZoom, "max-zoom");
    return camera;
}
} // namespace

const char *shot_word(Shot shot) {
    switch (shot) {
    case Shot::room: return "room";
    case Shot::group: return "group";
    case Shot::pair: return "pair";
    case Shot::speaker: return "speaker";
    }
    return "room";
}

// speaker_width_ is the room's width over max_zoom, 3840 / 2 = 1920 by default. shot_since_s_
// starts at minus infinity, so the first change of shot is never held back.
FramingDirector::FramingDirector(const Camera &camera, const FramingRules &rules, double aspect)
    : camera_(camera), rules_(rules), frame_(checked(camera, rules, aspect), aspect),
      speaker_width_(frame_.room().width / rules.max_zoom), shot_{Shot::room, {}, frame_.room()},
      shot_since_s_(-std::numeric_limits<double>::infinity()), move_(frame_.room()) {}

void FramingDirector::add_window(double time_s, const std::vector<Talker> &talkers) {
    // Silence is timed from the first window rather than from zero.
    if (!started_) {
        last_floor_s_ = last_speech_s_ = time_s;
        started_ = true;
    }
    hear(time_s, talkers);
    const auto plan = wanted(time_s);
    if (!plan) return;
    // The same shot is followed at once; a different one waits until hold_s has passed since the
    // last take.
    if (same_shot(*plan))
        follow(*plan, time_s);
    else if (time_s - shot_since_s_ >= rules_.hold_s)
        take(*plan, time_s);
}

// The same people: followed only once they have moved well off, never for the tracker's jitter.
void FramingDirector::follow(const Plan &plan, double time_s) {
    shot_.ids = plan.ids; // a group may gain or lose someone without moving
    const View &now = move_.target();
    const double drift = kDriftShare * now.width;
    if (std::abs(plan.view.centre - now.centre) <= drift && std::abs(plan.view.width - now.width) <= drift) return;
    // The new move starts where the current one stands at time_s, so a pan under way goes on
    // without a jump. shot_since_s_ is left alone, so following does not restart the hold.
    move_ = ViewMove(move_.at(time_s), plan.view, time_s, camera_.width);
    shot_.view = plan.view;
}

Framing FramingDirector::at(double time_s) const {
    return {frame_.pixels(move_.at(time_s)), shot_.shot, shot_.ids};
}

void FramingDirector::hear(double time_s, const std::vector<Talker> &talkers) {
    known_ = talkers;
    for (auto it = voices_.begin(); it != voices_.end();) {
        const bool known = std::any_of(talkers.begin(), talkers.end(), [&](const Talker &t) { return t.id == it->first; });
        it = known ? std::next(it) : voices_.erase(it);
    }
    for (const auto &t : talkers) {
        if (!t.speaking) continue;
        last_speech_s_ = time_s;
        auto found = voices_.find(t.id);
        // A gap longer than kTurnPauseS starts a new stretch: a talker heard at 3.0 and next at
        // 4.2 gets since = 4.2.
        if (found == voices_.end() || time_s - found->second.last_heard > kTurnPauseS)
            found = voices_.insert_or_assign(t.id, Voice{time_s, time_s}).first;
        found->second.last_heard = time_s;
    }
    for (int id : floor_holders(time_s)) note_turn(id);
}

std::vector<int> FramingDirector::floor_holders(double time_s) const {
    std::vector<int> holders;
    // A holder spoke within kTurnPauseS and has kept one stretch going for at least reaction_s, so
    // 1.7 s of speech is not yet enough against the default 2 s.
    for (const auto &[id, voice] : voices_)
        if (time_s - voice.last_heard <= kTurnPauseS && voice.last_heard - voice.since >= rules_.reaction_s)
            holders.push_back(id);
    return holders;
}

void FramingDirector::note_turn(int id) {
    const Voice &voice = voices_.at(id);
    last_floor_s_ = voice.last_heard;
    // A turn is matched by its start, which is copied from the same since value, so a continuing
    // stretch extends its turn instead of adding another.
    for (auto &turn : turns_)
        if (turn.id == id && turn.start == voice.since) {
            turn.end = voice.last_heard;
            return;
        }
    turns_.push_back({id, voice.since, voice.last_heard});
    if (turns_.size() > kTurnsKept) turns_.pop_front();
}

std::optional<std::size_t> FramingDirector::last_turn_of(int id, std::size_t before) const {
    // Counts down from min(before, size) - 1, so the loop does not run when before is 0.
    for (std::size_t i = std::min(before, turns_.size()); i-- > 0;)
        if (turns_[i].id == id) return i;
    return std::nullopt;
}

// `id`, holding the floor, shares it with `other`: they already share a pair shot and `other`
// spoke lately, or their latest turns went id, other, id with short gaps.
bool FramingDirector::pairs_with(int id, int other, double time_s) const {
    const auto theirs = last_turn_of(other, turns_.size());
    if (!theirs) return false;
    const Turn &their_turn = turns_[*theirs];
    const bool paired = shot_.shot == Shot::pair && shot_.ids == std::vector<int>{std::min(id, other), std::max(id, other)};
    if (paired) return time_s - their_turn.end <= rules_.pair_within_s;
    // id holds the floor, so hear has just noted its turn and this lookup finds one.
    const Turn &my_turn = turns_[*last_turn_of(id, turns_.size())];
    const auto earlier = last_turn_of(id, *theirs);
    // Take turns by id at 4..8, by other at 8..12, and by id from 12 on, with pair_within_s at 8.
    // These pass: each gap is under 8 s, and id's latest turn starts after other's.
    return my_turn.start > their_turn.start && earlier && my_turn.start - their_turn.end <= rules_.pair_within_s &&
           their_turn.start - turns_[*earlier].end <= rules_.pair_within_s;
}

std::optional<FramingDirector::Plan> FramingDirector::wanted(double time_s) const {
    const auto holders = floor_holders(time_s);
    if (holders.size() > 1) return framing_of(holders.size() == 2 ? Shot::pair : Shot::group, holders);
    if (holders.size() == 1) {
        const int id = holders.front();
        // known_ is in id order, so the lowest id that pairs with the holder is chosen.
        for (const auto &t : known_)
            if (t.id != id && pairs_with(id, t.id, time_s)) return framing_of(Shot::pair, {std::min(id, t.id), std::max(id, t.id)});
        return framing_of(Shot::speaker, {id});
    }
    // When nobody holds the floor, the room is shown after twice group_after_s of silence (20 s by
    // default) or when nobody is known. Everyone known is shown once group_after_s has passed
    // without a floor holder.
    if (time_s - last_speech_s_ >= kRoomAfterGroups * rules_.group_after_s || known_.empty())
        return framing_of(Shot::room, {});
    std::vector<int> everyone;
    for (const auto &t : known_) everyone.push_back(t.id);
    if (time_s - last_floor_s_ >= rules_.group_after_s) return framing_of(Shot::group, everyone);
    // A pause: the shot stays, and follows the people it frames.
    const bool framed_known = std::all_of(shot_.ids.begin(), shot_.ids.end(), [&](int id) {
        return std::find(everyone.begin(), everyone.end(), id) != everyone.end();
    });
    // x_of needs every framed id among the known talkers; if one has gone, the known group is
    // framed instead.
    if (!framed_known) return framing_of(Shot::group, everyone);
    return framing_of(shot_.shot, shot_.ids);
}

FramingDirector::Plan FramingDirector::framing_of(Shot shot, std::vector<int> ids) const {
    if (shot == Shot::room) return {shot, {}, frame_.room()};
    double left = std::numeric_limits<double>::infinity();
    double right = -left;
    for (int id : ids) {
        left = std::min(left, x_of(id));
        right = std::max(right, x_of(id));
    }
    // Pairs and groups get kMarginShare of a speaker shot on each side, 480 px at the defaults.
    // spanning keeps every shot at least speaker_width_ wide.
    const double margin = shot == Shot::speaker ? 0 : kMarginShare * speaker_width_;
    return {shot, std::move(ids), frame_.spanning(left - margin, right + margin, speaker_width_)};
}

// Precondition: id is among known_. wanted only asks for ids it took from known_ or checked
// against it.
double FramingDirector::x_of(int id) const {
    const auto t = std::find_if(known_.begin(), known_.end(), [id](const Talker &k) { return k.id == id; });
    return picture_x(camera_, t->angle);
}

bool FramingDirector::same_shot(const Plan &plan) const {
    if (plan.shot != shot_.shot) return false;
    // Groups and rooms count as the same shot whatever their ids, so a group that gains or loses
    // someone is followed rather than cut to.
    return plan.shot == Shot::group || plan.shot == Shot::room || plan.ids == shot_.ids;
}

void FramingDirector::take(const Plan &plan, double time_s) {
    move_ = ViewMove(move_.at(time_s), plan.view, time_s, camera_.width);
    shot_ = plan;
    shot_since_s_ = time_s;
}

} // namespace ssl_stream
