// The enumerated properties of iaasslframe, as GTypes whose nicks are the tool's option words.
#ifndef IAASSL_GST_FRAME_ENUMS_H
#define IAASSL_GST_FRAME_ENUMS_H

#include <glib-object.h>

namespace iaassl_gst {

// crop: frames are cropped and scaled; report: frames pass untouched, the crop only reported.
enum class FrameMode { crop, report };

GType lens_enum_type();
GType frame_mode_enum_type();

} // namespace iaassl_gst

#endif
