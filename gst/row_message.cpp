/*
 * Builds the element-message structures that iaassllocate posts on the bus. Each starts with the
 * same four uint64 time fields from RowTimes. A row then adds either per-pair delays with
 * rejection flags, or an outcome word with an optional angle, chosen by the mode. Talkers become
 * parallel arrays.
 */
#include "row_message.h"

#include <outcome.h>

#include "value_array.h"

namespace iaassl_gst {

namespace {
constexpr const char *kDirectionName = "iaassl-direction";
constexpr const char *kDelaysName = "iaassl-delays";
constexpr const char *kTalkersName = "iaassl-talkers";

GstStructure *timed_structure(const char *name, const RowTimes &times) {
    return gst_structure_new(name, "timestamp", G_TYPE_UINT64, times.timestamp, "stream-time", G_TYPE_UINT64,
                             times.stream_time, "running-time", G_TYPE_UINT64, times.running_time, "duration",
                             G_TYPE_UINT64, times.duration, nullptr);
}

// A pair the library rejected has no delay: 0 in `delays` and TRUE in `rejected`.
void add_delays(GstStructure *s, const ssl_stream::StreamRow &row) {
    GValue delays = G_VALUE_INIT;
    GValue rejected = G_VALUE_INIT;
    g_value_init(&delays, GST_TYPE_ARRAY);
    g_value_init(&rejected, GST_TYPE_ARRAY);
    // Both arrays get one entry per pair in row order, so index i of delays and rejected describes
    // the same pair.
    for (const auto &delay : row.delays) {
        GValue item = G_VALUE_INIT;
        g_value_init(&item, G_TYPE_INT);
        g_value_set_int(&item, delay.value_or(0));
        gst_value_array_append_and_take_value(&delays, &item);
        g_value_init(&item, G_TYPE_BOOLEAN);
        g_value_set_boolean(&item, !delay.has_value());
        gst_value_array_append_and_take_value(&rejected, &item);
    }
    // The structure takes both arrays, so no unset follows.
    gst_structure_take_value(s, "delays", &delays);
    gst_structure_take_value(s, "rejected", &rejected);
}
} // namespace

GstStructure *row_structure(const ssl_stream::StreamRow &row, ssl_stream::Mode mode, const RowTimes &times) {
    // Delays mode carries no outcome or angle.
    if (mode == ssl_stream::Mode::delays) {
        GstStructure *s = timed_structure(kDelaysName, times);
        add_delays(s, row);
        return s;
    }
    GstStructure *s = timed_structure(kDirectionName, times);
    gst_structure_set(s, "outcome", G_TYPE_STRING, ssl_stream::outcome_word(row.outcome), nullptr);
    // With no angle the field is left out entirely, so readers must test for it rather than read a
    // default.
    if (row.angle) gst_structure_set(s, "angle", G_TYPE_INT, *row.angle, nullptr);
    return s;
}

GstStructure *talkers_structure(const std::vector<ssl_stream::Talker> &talkers, const RowTimes &times) {
    using ssl_stream::Talker;
    GstStructure *s = timed_structure(kTalkersName, times);
    // The ids, angles and speaking arrays follow the order of talkers, so index i across the three
    // arrays is one talker.
    add_value_array(s, "ids", talkers, G_TYPE_INT, [](GValue *v, const Talker &t) { g_value_set_int(v, t.id); });
    add_value_array(s, "angles", talkers, G_TYPE_DOUBLE,
                    [](GValue *v, const Talker &t) { g_value_set_double(v, t.angle); });
    add_value_array(s, "speaking", talkers, G_TYPE_BOOLEAN,
                    [](GValue *v, const Talker &t) { g_value_set_boolean(v, t.speaking); });
    return s;
}

} // namespace iaassl_gst
