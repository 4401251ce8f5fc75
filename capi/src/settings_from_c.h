// IaaSslStreamSettings as the C caller fills them, turned into the streaming core's settings.
#ifndef IAASSL_CAPI_SETTINGS_FROM_C_H
#define IAASSL_CAPI_SETTINGS_FROM_C_H

#include "iaassl_stream.h"
#include "stream_settings.h"

namespace iaassl_capi {

// The core's defaults in C form.
IaaSslStreamSettings default_settings();

// The caller's settings, as many fields as their size covers, the rest at their defaults. A
// StreamError names the field and what it takes, as the tool names its option. Channels and
// rate, and tracking in delays mode, are the stream's to check.
ssl_stream::StreamSettings checked_settings(const IaaSslStreamSettings &caller);

} // namespace iaassl_capi

#endif
