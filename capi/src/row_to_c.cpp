/*
 * Copies a StreamRow into the fixed-size IaaSslRow, converting its start to seconds and clamping
 * its delays and talkers to the C arrays. The static_asserts make the outcome cast valid and tie
 * the talker array to the highest max_talkers.
 */
#include "row_to_c.h"

#include <algorithm>

namespace iaassl_capi {

static_assert(IAASSL_STREAM_MAX_TALKERS == static_cast<int>(ssl_stream::kMaxTalkers.highest),
              "a row holds as many talkers as max_talkers allows");
static_assert(IAASSL_OUTCOME_ANGLE == static_cast<int>(ssl_stream::Outcome::angle) &&
                  IAASSL_OUTCOME_BELOW_GATE == static_cast<int>(ssl_stream::Outcome::below_gate) &&
                  IAASSL_OUTCOME_NO_DIRECTION == static_cast<int>(ssl_stream::Outcome::no_direction) &&
                  IAASSL_OUTCOME_DELAY_TOO_LARGE == static_cast<int>(ssl_stream::Outcome::delay_too_large),
              "the C outcomes are the core's");

IaaSslRow c_row(const ssl_stream::StreamRow &row, int sample_rate) {
    IaaSslRow c{};
    // The row's first sample over the rate: sample 8000 at 16000 Hz gives 0.5 s.
    c.time_s = static_cast<double>(row.start_sample) / sample_rate;
    c.outcome = static_cast<IaaSslOutcome>(row.outcome);
    c.has_angle = row.angle.has_value();
    c.angle = row.angle.value_or(0);
    // Clamped to the array; entries past n_delays stay zero from c{}.
    c.n_delays = static_cast<int>(std::min<std::size_t>(row.delays.size(), IAASSL_STREAM_MAX_DELAYS));
    for (int i = 0; i < c.n_delays; ++i) {
        c.has_delay[i] = row.delays[i].has_value();
        c.delays[i] = row.delays[i].value_or(0);
    }
    // Clamped as well, though the static_assert above makes a longer list impossible while
    // max_talkers stays in its range.
    c.n_talkers = static_cast<int>(std::min<std::size_t>(row.talkers.size(), IAASSL_STREAM_MAX_TALKERS));
    for (int i = 0; i < c.n_talkers; ++i) {
        const ssl_stream::Talker &talker = row.talkers[static_cast<std::size_t>(i)];
        c.talkers[i] = IaaSslTalker{talker.id, talker.angle, talker.speaking};
    }
    return c;
}

} // namespace iaassl_capi
