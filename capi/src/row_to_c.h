// A row of the streaming core in the C form the caller owns outright.
#ifndef IAASSL_CAPI_ROW_TO_C_H
#define IAASSL_CAPI_ROW_TO_C_H

#include "iaassl_stream.h"
#include "window_stream.h"

namespace iaassl_capi {

// Its time as iaassl_locate reckons it, in seconds at `sample_rate`.
IaaSslRow c_row(const ssl_stream::StreamRow &row, int sample_rate);

} // namespace iaassl_capi

#endif
