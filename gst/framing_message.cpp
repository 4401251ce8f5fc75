/*
 * Builds the iaassl-framing structure: the frame's timestamp, the crop rectangle, the shot word,
 * and an ids array filled from framing.ids. An empty framing.ids gives an empty array.
 */
#include "framing_message.h"

#include "value_array.h"

namespace iaassl_gst {

GstStructure *framing_structure(const ssl_stream::Framing &framing, GstClockTime timestamp) {
    const ssl_stream::Crop &c = framing.crop;
    GstStructure *s = gst_structure_new("iaassl-framing", "timestamp", G_TYPE_UINT64, timestamp, "x", G_TYPE_INT, c.x,
                                        "y", G_TYPE_INT, c.y, "width", G_TYPE_INT, c.width, "height", G_TYPE_INT,
                                        c.height, "shot", G_TYPE_STRING, ssl_stream::shot_word(framing.shot), nullptr);
    // Each id becomes a G_TYPE_INT GValue in the ids field.
    add_value_array(s, "ids", framing.ids, G_TYPE_INT, [](GValue *v, int id) { g_value_set_int(v, id); });
    return s;
}

} // namespace iaassl_gst
