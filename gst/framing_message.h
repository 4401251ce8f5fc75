// The element message `iaassl-framing`: where a video frame is cropped, its shot and whom it shows.
#ifndef IAASSL_GST_FRAMING_MESSAGE_H
#define IAASSL_GST_FRAMING_MESSAGE_H

#include <gst/gst.h>

#include <frame/framing_director.h>

namespace iaassl_gst {

// `timestamp` is the video frame's; `ids` a GValueArray of ints, none for the room.
GstStructure *framing_structure(const ssl_stream::Framing &framing, GstClockTime timestamp);

} // namespace iaassl_gst

#endif
