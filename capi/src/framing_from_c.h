// IaaSslFrameSettings as the C caller fills them, turned into the framing director's camera and
// rules; and the director's framing in the C form the caller owns.
#ifndef IAASSL_CAPI_FRAMING_FROM_C_H
#define IAASSL_CAPI_FRAMING_FROM_C_H

#include "frame/framing_director.h"
#include "iaassl_stream.h"

namespace iaassl_capi {

// The defaults of iaassl_locate --frame, with the picture the director's camera assumes.
IaaSslFrameSettings default_frame_settings();

// The director for the caller's settings, as many fields as their size covers. A StreamError
// names the field and what it takes, as the tool names its option.
ssl_stream::FramingDirector checked_director(const IaaSslFrameSettings &caller);

IaaSslCrop c_crop(const ssl_stream::Framing &framing);

} // namespace iaassl_capi

#endif
