/*
 * Registers GEnum types for the frame element's lens and mode properties. Each value is the core's
 * enum value cast to gint, and the nicks are the option words (lens_word for lenses). Each type is
 * built by a function-local static, so it is registered once on the first call.
 */
#include "frame_enums.h"

#include <frame/camera.h>

namespace iaassl_gst {

namespace {
using ssl_stream::Lens;

constexpr gint as_value(Lens lens) { return static_cast<gint>(lens); }
constexpr gint as_value(FrameMode mode) { return static_cast<gint>(mode); }
} // namespace

// Function statics: registered once, safely, by whichever thread asks first.
GType lens_enum_type() {
    static const GEnumValue values[] = {
        {as_value(Lens::rectilinear), "A rectilinear lens of the field of view fov", ssl_stream::lens_word(Lens::rectilinear)},
        {as_value(Lens::panorama), "A 360-degree panorama over a circular array", ssl_stream::lens_word(Lens::panorama)},
        {0, nullptr, nullptr}};
    static const GType type = g_enum_register_static("GstIaasslLens", values);
    return type;
}

GType frame_mode_enum_type() {
    static const GEnumValue values[] = {
        {as_value(FrameMode::crop), "Crop and scale each frame to the output", "crop"},
        {as_value(FrameMode::report), "Pass each frame untouched and only report the crop", "report"},
        {0, nullptr, nullptr}};
    static const GType type = g_enum_register_static("GstIaasslFrameMode", values);
    return type;
}

} // namespace iaassl_gst
