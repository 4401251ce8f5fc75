// The element iaassllocate: audio passes through untouched while the direction of its source,
// or the pairs' delays, go to the bus as element messages. While tracking, it also keeps the
// talkers of its latest windows for an iaasslframe to follow.
#ifndef IAASSL_GST_IAASSL_LOCATE_H
#define IAASSL_GST_IAASSL_LOCATE_H

#include <gst/audio/gstaudiofilter.h>

#include <memory>

#include "talker_log.h"

G_BEGIN_DECLS

#define GST_TYPE_IAASSL_LOCATE (gst_iaassl_locate_get_type())
G_DECLARE_FINAL_TYPE(GstIaasslLocate, gst_iaassl_locate, GST, IAASSL_LOCATE, GstAudioFilter)

G_END_DECLS

// The element's log of talkers, shared: it outlives the element for whoever still reads it.
std::shared_ptr<const iaassl_gst::TalkerLog> iaassl_locate_talker_log(GstIaasslLocate *locate);

#endif
