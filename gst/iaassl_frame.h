// The element iaasslframe: each video frame cropped to whoever is talking, as the talkers of an
// iaassllocate in the same pipeline say, and scaled to the output's size.
#ifndef IAASSL_GST_IAASSL_FRAME_H
#define IAASSL_GST_IAASSL_FRAME_H

#include <gst/video/gstvideofilter.h>

G_BEGIN_DECLS

#define GST_TYPE_IAASSL_FRAME (gst_iaassl_frame_get_type())
G_DECLARE_FINAL_TYPE(GstIaasslFrame, gst_iaassl_frame, GST, IAASSL_FRAME, GstVideoFilter)

G_END_DECLS

#endif
