// One value per item in a GValueArray field, as level gives its per-channel values: deprecated
// in GLib, but what an analyser's readers take.
#ifndef IAASSL_GST_VALUE_ARRAY_H
#define IAASSL_GST_VALUE_ARRAY_H

#include <gst/gst.h>

namespace iaassl_gst {

template <typename Items, typename Set>
void add_value_array(GstStructure *s, const char *field, const Items &items, GType type, Set set) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GValueArray *values = g_value_array_new(static_cast<guint>(items.size()));
    for (const auto &item : items) {
        GValue value = G_VALUE_INIT;
        g_value_init(&value, type);
        set(&value, item);
        g_value_array_append(values, &value);
        g_value_unset(&value);
    }
    GValue field_value = G_VALUE_INIT;
    g_value_init(&field_value, g_value_array_get_type());
    g_value_take_boxed(&field_value, values);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gst_structure_take_value(s, field, &field_value);
}

} // namespace iaassl_gst

#endif
