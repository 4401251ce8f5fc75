// Caps sent are caps upstream has settled on: refused, negotiation has failed, and the pad turns
// the event away before any element code sees it. A probe says the refusal just before.
#ifndef IAASSL_GST_SENT_CAPS_H
#define IAASSL_GST_SENT_CAPS_H

#include <gst/gst.h>

namespace iaassl_gst {

using CapsRefusal = void (*)(gpointer element, GstCaps *caps);

// `refuse` hears of each caps event on `sinkpad` that the pad does not accept.
void watch_sent_caps(GstPad *sinkpad, gpointer element, CapsRefusal refuse);

} // namespace iaassl_gst

#endif
