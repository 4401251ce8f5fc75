/*
 * Puts a downstream-event probe on a sink pad that asks the pad to accept each caps event's caps
 * and, on a refusal, calls the given callback with the element and those caps; every event,
 * refused or not, passes on.
 */
#include "sent_caps.h"

namespace iaassl_gst {

namespace {
struct Watch {
    gpointer element;
    CapsRefusal refuse;
};

GstPadProbeReturn check_caps(GstPad *sinkpad, GstPadProbeInfo *info, gpointer data) {
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS) return GST_PAD_PROBE_OK;
    GstCaps *caps = nullptr;
    gst_event_parse_caps(event, &caps);
    const auto *watch = static_cast<const Watch *>(data);
    if (!gst_pad_query_accept_caps(sinkpad, caps)) watch->refuse(watch->element, caps);
    return GST_PAD_PROBE_OK;
}
} // namespace

void watch_sent_caps(GstPad *sinkpad, gpointer element, CapsRefusal refuse) {
    // The probe owns the heap Watch, and the destroy notify deletes it when the probe goes with
    // the pad.
    gst_pad_add_probe(sinkpad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, check_caps, new Watch{element, refuse},
                      [](gpointer data) { delete static_cast<Watch *>(data); });
}

} // namespace iaassl_gst
