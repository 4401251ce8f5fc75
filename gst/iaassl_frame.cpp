/*
 * Provides a GStreamer video filter that crops each frame to whoever a named iaassllocate element
 * hears, or only reports that crop. Property writes go to FrameState.requested under the object
 * lock. start copies them into settings and finds the locate element, whose TalkerLog it keeps.
 * set_info builds a FramingDirector for the negotiated sizes. For each frame, frame_at feeds the
 * director the talker windows closed since the last call, up to the frame's running time, and
 * posts a message when the framing changes or a second has passed. transform_frame then crops and
 * scales through a converter cached per crop, while report mode passes frames through and only
 * reports.
 */
#include "iaassl_frame.h"

#include <gst/video/video.h>

#include <memory>
#include <optional>
#include <string>

#include <frame/framing_director.h>
#include <stream_error.h>

#include "frame_enums.h"
#include "framing_message.h"
#include "iaassl_locate.h"
#include "sent_caps.h"

GST_DEBUG_CATEGORY_STATIC(iaassl_frame_debug);
#define GST_CAT_DEFAULT iaassl_frame_debug

namespace {

using iaassl_gst::FrameMode;
using ssl_stream::Camera;
using ssl_stream::Crop;
using ssl_stream::Framing;
using ssl_stream::FramingRules;

// PROP_0 holds place because GObject property ids must be non-zero.
enum Property { PROP_0, PROP_LOCATE, PROP_FOV, PROP_MIRROR, PROP_LENS, PROP_ARRAY_OFFSET, PROP_MAX_ZOOM,
                PROP_REACTION, PROP_HOLD, PROP_PAIR_WITHIN, PROP_GROUP_AFTER, PROP_MODE };

// At least one message each second, even while the crop stands still.
constexpr GstClockTime kMessageEvery = GST_SECOND;
// Formats the converter crops and scales without converting them: what comes in goes out.
#define IAASSL_FRAME_FORMATS "{ I420, YV12, NV12, NV21, Y42B, Y444, YUY2, UYVY, RGB, BGR, RGBx, BGRx, xRGB, xBGR, RGBA, BGRA, ARGB, ABGR, GRAY8 }"

// Holds everything the properties set; one copy is writable, and the streaming thread works from a
// second.
struct FrameSettings {
    std::string locate;
    Camera camera;
    FramingRules rules;
    FrameMode mode = FrameMode::crop;
};

// Lets unique_ptr release a GstVideoConverter with its own free function.
struct ConverterFree {
    void operator()(GstVideoConverter *c) const { gst_video_converter_free(c); }
};

struct FrameState {
    // Set from any thread under the object lock; taken up when the element starts.
    FrameSettings requested;
    // The streaming thread's own.
    FrameSettings settings;
    // Shared with the locate element, so the log stays alive as long as this element holds it.
    std::shared_ptr<const iaassl_gst::TalkerLog> talkers;
    Camera camera; // of the negotiated input
    // The output's width over height, which is the shape of every crop.
    double aspect = 1;
    // Empty until set_info. It is rebuilt when running time goes back.
    std::optional<ssl_stream::FramingDirector> director;
    GstClockTime fed_until = GST_CLOCK_TIME_NONE; // running time of the last window the director has
    std::unique_ptr<GstVideoConverter, ConverterFree> converter;
    // The crop the cached converter was built for.
    Crop converter_crop;
    // The last framing posted and the running time it was posted at, used to skip unchanged
    // messages.
    std::optional<Framing> posted;
    GstClockTime posted_at = GST_CLOCK_TIME_NONE;
};

} // namespace

// The C++ state lives behind a pointer: it is allocated in init and deleted in finalize, since
// GObject does not construct C++ members.
struct _GstIaasslFrame {
    GstVideoFilter parent;
    FrameState *state;
};

G_DEFINE_TYPE(GstIaasslFrame, gst_iaassl_frame, GST_TYPE_VIDEO_FILTER)

namespace {

FrameState &state_of(gpointer object) { return *GST_IAASSL_FRAME(object)->state; }

// GST_PARAM_MUTABLE_READY documents that these properties may be changed only up to the READY
// state.
constexpr auto kPropertyFlags =
    static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY);

// The spec's bounds come from the core's option range, so GObject checks a set value against the
// same limits the core uses.
void install_double(GObjectClass *object_class, guint id, const char *name, const char *blurb,
                    ssl_stream::OptionRange range, double fallback) {
    g_object_class_install_property(
        object_class, id, g_param_spec_double(name, name, blurb, range.lowest, range.highest, fallback, kPropertyFlags));
}

void install_properties(GObjectClass *object_class) {
    // Defaults are taken from a default FrameSettings, so the property defaults are the core's.
    const FrameSettings defaults;
    g_object_class_install_property(
        object_class, PROP_LOCATE,
        g_param_spec_string("locate", "Locate", "Name of the iaassllocate (track=true) in the same pipeline to follow",
                            nullptr, kPropertyFlags));
    install_double(object_class, PROP_FOV, "fov", "Horizontal field of view of a rectilinear lens, degrees",
                   ssl_stream::kFovDeg, defaults.camera.fov_deg);
    g_object_class_install_property(
        object_class, PROP_MIRROR,
        g_param_spec_boolean("mirror", "Mirror", "Microphone 0 is on the picture's right", defaults.camera.mirror,
                             kPropertyFlags));
    g_object_class_install_property(
        object_class, PROP_LENS,
        g_param_spec_enum("lens", "Lens", "The camera's lens", iaassl_gst::lens_enum_type(),
                          static_cast<gint>(defaults.camera.lens), kPropertyFlags));
    install_double(object_class, PROP_ARRAY_OFFSET, "array-offset",
                   "The array's angle that looks along the lens's axis, degrees", ssl_stream::kArrayOffsetDeg,
                   defaults.camera.array_offset_deg);
    install_double(object_class, PROP_MAX_ZOOM, "max-zoom", "How far the speaker shot zooms in", ssl_stream::kMaxZoom,
                   defaults.rules.max_zoom);
    install_double(object_class, PROP_REACTION, "reaction", "Seconds of speech before the camera goes to a new speaker",
                   ssl_stream::kReactionS, defaults.rules.reaction_s);
    install_double(object_class, PROP_HOLD, "hold", "Least seconds on a shot", ssl_stream::kHoldS, defaults.rules.hold_s);
    install_double(object_class, PROP_PAIR_WITHIN, "pair-within",
                   "Two people whose turns alternate this many seconds apart share a shot", ssl_stream::kPairWithinS,
                   defaults.rules.pair_within_s);
    install_double(object_class, PROP_GROUP_AFTER, "group-after",
                   "Seconds with no one holding the floor before everyone known is shown", ssl_stream::kGroupAfterS,
                   defaults.rules.group_after_s);
    g_object_class_install_property(
        object_class, PROP_MODE,
        g_param_spec_enum("mode", "Mode", "crop: crop and scale each frame; report: pass it untouched, only report",
                          iaassl_gst::frame_mode_enum_type(), static_cast<gint>(defaults.mode), kPropertyFlags));
}

// Maps each double property to its field, letting set_property and get_property share one table.
// Any other property gives nullptr.
double *double_setting(FrameSettings &s, guint property) {
    switch (property) {
    case PROP_FOV: return &s.camera.fov_deg;
    case PROP_ARRAY_OFFSET: return &s.camera.array_offset_deg;
    case PROP_MAX_ZOOM: return &s.rules.max_zoom;
    case PROP_REACTION: return &s.rules.reaction_s;
    case PROP_HOLD: return &s.rules.hold_s;
    case PROP_PAIR_WITHIN: return &s.rules.pair_within_s;
    case PROP_GROUP_AFTER: return &s.rules.group_after_s;
    default: return nullptr;
    }
}

// Writes only requested. The streaming thread sees the change at the next start, when
// take_requested copies it.
void set_property(GObject *object, guint property, const GValue *value, GParamSpec *param) {
    GST_OBJECT_LOCK(object);
    FrameSettings &s = state_of(object).requested;
    if (double *setting = double_setting(s, property)) {
        *setting = g_value_get_double(value);
    } else if (property == PROP_LOCATE) {
        const char *name = g_value_get_string(value);
        // A NULL string is stored as empty, which find_locate reports as an unset locate.
        s.locate = name ? name : "";
    } else if (property == PROP_MIRROR) {
        s.camera.mirror = g_value_get_boolean(value);
    } else if (property == PROP_LENS) {
        s.camera.lens = static_cast<ssl_stream::Lens>(g_value_get_enum(value));
    } else if (property == PROP_MODE) {
        s.mode = static_cast<FrameMode>(g_value_get_enum(value));
    } else {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, property, param);
    }
    GST_OBJECT_UNLOCK(object);
}

void get_property(GObject *object, guint property, GValue *value, GParamSpec *param) {
    GST_OBJECT_LOCK(object);
    FrameSettings &s = state_of(object).requested;
    if (const double *setting = double_setting(s, property)) {
        g_value_set_double(value, *setting);
    } else if (property == PROP_LOCATE) {
        g_value_set_string(value, s.locate.empty() ? nullptr : s.locate.c_str());
    } else if (property == PROP_MIRROR) {
        g_value_set_boolean(value, s.camera.mirror);
    } else if (property == PROP_LENS) {
        g_value_set_enum(value, static_cast<gint>(s.camera.lens));
    } else if (property == PROP_MODE) {
        g_value_set_enum(value, static_cast<gint>(s.mode));
    } else {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, property, param);
    }
    GST_OBJECT_UNLOCK(object);
}

// The copy is made under the lock, so the streaming thread never reads requested while a setter
// writes it.
FrameSettings take_requested(gpointer object) {
    GST_OBJECT_LOCK(object);
    FrameSettings settings = state_of(object).requested;
    GST_OBJECT_UNLOCK(object);
    return settings;
}

struct ObjectUnref {
    void operator()(gpointer object) const { gst_object_unref(object); }
};

// The iaassllocate named `locate`, searched from this element's bin outwards; why not, worded
// for the user.
std::optional<std::string> find_locate(GstElement *self, const std::string &name,
                                       std::shared_ptr<const iaassl_gst::TalkerLog> &talkers) {
    // Each failure is returned as the user-facing reason, and nullopt means success.
    if (name.empty()) return std::string("no locate: set it to the name of an iaassllocate with track=true");
    // The parent reference is released when the unique_ptr goes out of scope.
    const std::unique_ptr<GstObject, ObjectUnref> parent(gst_object_get_parent(GST_OBJECT(self)));
    // With no parent or a parent that is not a bin, nothing is searched and the lookup fails.
    GstElement *found = parent && GST_IS_BIN(parent.get())
                            ? gst_bin_get_by_name_recurse_up(GST_BIN(parent.get()), name.c_str())
                            : nullptr;
    if (!found) return "no element named '" + name + "' in the pipeline for locate";
    // The reference from gst_bin_get_by_name_recurse_up is released on every return path.
    const std::unique_ptr<GstElement, ObjectUnref> element(found);
    if (!GST_IS_IAASSL_LOCATE(found))
        return "locate '" + name + "' is a " + G_OBJECT_TYPE_NAME(found) + ", not an iaassllocate";
    gboolean track = FALSE;
    g_object_get(found, "track", &track, nullptr);
    if (!track) return "iaassllocate '" + name + "' does not follow talkers: set its track=true";
    // talkers is set only after every check has passed.
    talkers = iaassl_locate_talker_log(GST_IAASSL_LOCATE(found));
    return std::nullopt;
}

// The settings are fixed here for the whole run, and a failed lookup posts an error and refuses to
// start.
gboolean start(GstBaseTransform *trans) {
    FrameState &state = state_of(trans);
    state.settings = take_requested(trans);
    if (const auto problem = find_locate(GST_ELEMENT(trans), state.settings.locate, state.talkers)) {
        GST_ELEMENT_ERROR(trans, RESOURCE, NOT_FOUND, ("%s", problem->c_str()), (nullptr));
        return FALSE;
    }
    // In report mode the base class passes buffers through, though transform_frame_ip still runs
    // on them.
    gst_base_transform_set_passthrough(trans, state.settings.mode == FrameMode::report);
    return TRUE;
}

gboolean stop(GstBaseTransform *trans) {
    FrameState &state = state_of(trans);
    // Every per-run state is dropped, so the next start begins a new meeting with no framing
    // history.
    state.talkers.reset();
    state.director.reset();
    state.converter.reset();
    state.posted.reset();
    state.fed_until = state.posted_at = GST_CLOCK_TIME_NONE;
    return TRUE;
}

// In crop mode any size goes out, in the same format, frame rate and pixel shape.
GstCaps *transform_caps(GstBaseTransform *trans, GstPadDirection, GstCaps *caps, GstCaps *filter) {
    GstCaps *result = gst_caps_copy(caps);
    GST_OBJECT_LOCK(trans);
    // This reads requested, not settings, since negotiation may run before start has copied them.
    const bool cropping = state_of(trans).requested.mode == FrameMode::crop;
    GST_OBJECT_UNLOCK(trans);
    for (guint i = 0; cropping && i < gst_caps_get_size(result); ++i)
        gst_structure_set(gst_caps_get_structure(result, i), "width", GST_TYPE_INT_RANGE, 1, G_MAXINT, "height",
                          GST_TYPE_INT_RANGE, 1, G_MAXINT, nullptr);
    if (!filter) return result;
    // GST_CAPS_INTERSECT_FIRST keeps the filter's order of preference.
    GstCaps *both = gst_caps_intersect_full(filter, result, GST_CAPS_INTERSECT_FIRST);
    gst_caps_unref(result);
    return both;
}

// Where downstream leaves the size open, the input's.
GstCaps *fixate_caps(GstBaseTransform *, GstPadDirection, GstCaps *caps, GstCaps *othercaps) {
    // Only the first structure is kept. Its width and height are fixed as near the input's as the
    // other side allows; for example, a 1920x1080 input against open ranges gives 1920x1080.
    othercaps = gst_caps_make_writable(gst_caps_truncate(othercaps));
    const GstStructure *from = gst_caps_get_structure(caps, 0);
    GstStructure *to = gst_caps_get_structure(othercaps, 0);
    int size = 0;
    for (const char *field : {"width", "height"})
        if (gst_structure_get_int(from, field, &size)) gst_structure_fixate_field_nearest_int(to, field, size);
    return gst_caps_fixate(othercaps);
}

gboolean set_info(GstVideoFilter *filter, GstCaps *, GstVideoInfo *in_info, GstCaps *, GstVideoInfo *out_info) {
    FrameState &state = state_of(filter);
    // The camera takes its lens settings from the properties and its size from the input.
    state.camera = state.settings.camera;
    state.camera.width = GST_VIDEO_INFO_WIDTH(in_info);
    state.camera.height = GST_VIDEO_INFO_HEIGHT(in_info);
    // The pixels keep their shape: the crop has the output's shape in pixels.
    state.aspect = double(GST_VIDEO_INFO_WIDTH(out_info)) / GST_VIDEO_INFO_HEIGHT(out_info);
    try {
        // The director checks the camera and rules, and a StreamError becomes an element error
        // that fails negotiation.
        state.director.emplace(state.camera, state.settings.rules, state.aspect);
    } catch (const ssl_stream::StreamError &e) {
        GST_ELEMENT_ERROR(filter, LIBRARY, SETTINGS, ("%s", e.what()), (nullptr));
        return FALSE;
    }
    // The cached converter was built for the old sizes, so it is dropped.
    state.converter.reset();
    return TRUE;
}

// Nanoseconds to seconds.
double seconds(GstClockTime t) { return static_cast<double>(t) / GST_SECOND; }

void post_framing(GstBaseTransform *trans, const Framing &framing, GstClockTime pts, GstClockTime running) {
    FrameState &state = state_of(trans);
    // A message is due when the crop, shot or ids differ, or when a second of running time has
    // passed since the last one. For example, posted at 3.0 s and unchanged, a frame at 3.5 s
    // posts nothing, and one at 4.0 s posts again.
    const bool changed = !state.posted || state.posted->crop != framing.crop || state.posted->shot != framing.shot ||
                         state.posted->ids != framing.ids;
    const bool due = !GST_CLOCK_TIME_IS_VALID(state.posted_at) || running >= state.posted_at + kMessageEvery;
    if (!changed && !due) return;
    state.posted = framing;
    state.posted_at = running;
    // The message carries the frame's PTS, while the pacing uses running time.
    gst_element_post_message(GST_ELEMENT(trans), gst_message_new_element(GST_OBJECT(trans),
                                                                          iaassl_gst::framing_structure(framing, pts)));
}

// The framing at the frame's running time, from the windows the locate element had closed by then.
Framing frame_at(GstBaseTransform *trans, GstBuffer *buffer) {
    FrameState &state = state_of(trans);
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    // Running time exists only for a time segment and a valid PTS.
    const GstClockTime running = trans->segment.format == GST_FORMAT_TIME && GST_CLOCK_TIME_IS_VALID(pts)
                                     ? gst_segment_to_running_time(&trans->segment, GST_FORMAT_TIME, pts)
                                     : GST_CLOCK_TIME_NONE;
    // Without a running time, no windows are added and nothing is posted. The director is asked at
    // the time of the last window it was given.
    if (!GST_CLOCK_TIME_IS_VALID(running)) return state.director->at(seconds(state.fed_until));
    // Running time gone back (a seek, a new segment): a new run of the meeting, framed afresh.
    if (GST_CLOCK_TIME_IS_VALID(state.fed_until) && running < state.fed_until) {
        state.director.emplace(state.camera, state.settings.rules, state.aspect);
        state.fed_until = GST_CLOCK_TIME_NONE;
    }
    // Each window is added at its end, and fed_until moves with it, so the next frame asks the log
    // only from there.
    for (const auto &window : state.talkers->between(state.fed_until, running)) {
        state.director->add_window(seconds(window.running_end), window.talkers);
        state.fed_until = window.running_end;
    }
    const Framing framing = state.director->at(seconds(running));
    post_framing(trans, framing, pts, running);
    return framing;
}

GstVideoConverter *converter_for(GstVideoFilter *filter, const Crop &crop) {
    FrameState &state = state_of(filter);
    // The converter is reused while the crop stays the same; a new crop builds a new one.
    if (state.converter && state.converter_crop == crop) return state.converter.get();
    GstStructure *config = gst_structure_new(
        "iaassl-frame", GST_VIDEO_CONVERTER_OPT_SRC_X, G_TYPE_INT, crop.x, GST_VIDEO_CONVERTER_OPT_SRC_Y, G_TYPE_INT,
        crop.y, GST_VIDEO_CONVERTER_OPT_SRC_WIDTH, G_TYPE_INT, crop.width, GST_VIDEO_CONVERTER_OPT_SRC_HEIGHT,
        G_TYPE_INT, crop.height, GST_VIDEO_CONVERTER_OPT_RESAMPLER_METHOD, GST_TYPE_VIDEO_RESAMPLER_METHOD,
        GST_VIDEO_RESAMPLER_METHOD_LINEAR, nullptr);
    // gst_video_converter_new takes ownership of config. It may return NULL, which transform_frame
    // turns into an error.
    state.converter.reset(gst_video_converter_new(&filter->in_info, &filter->out_info, config));
    state.converter_crop = crop;
    return state.converter.get();
}

GstFlowReturn transform_frame(GstVideoFilter *filter, GstVideoFrame *in, GstVideoFrame *out) {
    // The framing is computed before the converter, since its crop selects which converter to use.
    const Framing framing = frame_at(GST_BASE_TRANSFORM(filter), in->buffer);
    GstVideoConverter *converter = converter_for(filter, framing.crop);
    if (!converter) {
        GST_ELEMENT_ERROR(filter, CORE, NEGOTIATION, ("cannot scale %dx%d to %dx%d", framing.crop.width,
                                                      framing.crop.height, GST_VIDEO_INFO_WIDTH(&filter->out_info),
                                                      GST_VIDEO_INFO_HEIGHT(&filter->out_info)),
                          (nullptr));
        return GST_FLOW_ERROR;
    }
    gst_video_converter_frame(converter, in, out);
    return GST_FLOW_OK;
}

// Runs in report mode because transform_ip_on_passthrough is set. The frame is untouched; only the
// message is posted.
GstFlowReturn transform_frame_ip(GstVideoFilter *filter, GstVideoFrame *frame) {
    frame_at(GST_BASE_TRANSFORM(filter), frame->buffer);
    return GST_FLOW_OK;
}

// The callback given to watch_sent_caps, which reports the accepted formats along with the caps
// that were offered.
void refuse_caps(gpointer element, GstCaps *caps) {
    gchar *text = gst_caps_to_string(caps);
    GST_ELEMENT_ERROR(element, CORE, NEGOTIATION,
                      ("iaasslframe takes raw progressive video in %s, not %s", IAASSL_FRAME_FORMATS, text), (nullptr));
    g_free(text);
}

void finalize(GObject *object) {
    delete GST_IAASSL_FRAME(object)->state;
    G_OBJECT_CLASS(gst_iaassl_frame_parent_class)->finalize(object);
}

} // namespace

static void gst_iaassl_frame_class_init(GstIaasslFrameClass *klass) {
    GST_DEBUG_CATEGORY_INIT(iaassl_frame_debug, "iaasslframe", 0, "framing whoever is talking");
    auto *object_class = G_OBJECT_CLASS(klass);
    object_class->set_property = set_property;
    object_class->get_property = get_property;
    object_class->finalize = finalize;
    install_properties(object_class);

    auto *element_class = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(
        element_class, "Talker framing", "Filter/Effect/Video",
        "Crops each frame to whoever is talking, as an iaassllocate in the pipeline hears them, and scales it",
        "Camaudio Device Team <device-team@camaudio.example>");
    // Both pads share one caps template, since frames leave in the same format they come in.
    GstCaps *caps = gst_caps_from_string(GST_VIDEO_CAPS_MAKE(IAASSL_FRAME_FORMATS) ", interlace-mode=progressive");
    for (GstPadDirection direction : {GST_PAD_SINK, GST_PAD_SRC})
        gst_element_class_add_pad_template(
            element_class, gst_pad_template_new(direction == GST_PAD_SINK ? "sink" : "src", direction, GST_PAD_ALWAYS, caps));
    gst_caps_unref(caps);

    auto *trans_class = GST_BASE_TRANSFORM_CLASS(klass);
    trans_class->start = start;
    trans_class->stop = stop;
    trans_class->transform_caps = transform_caps;
    trans_class->fixate_caps = fixate_caps;
    // Makes the base class call transform_frame_ip in passthrough, so report mode still posts
    // framings.
    trans_class->transform_ip_on_passthrough = TRUE;
    auto *filter_class = GST_VIDEO_FILTER_CLASS(klass);
    filter_class->set_info = set_info;
    filter_class->transform_frame = transform_frame;
    filter_class->transform_frame_ip = transform_frame_ip;
}

static void gst_iaassl_frame_init(GstIaasslFrame *self) {
    self->state = new FrameState;
    // Offered caps outside the template are refused with a worded error through refuse_caps.
    iaassl_gst::watch_sent_caps(GST_BASE_TRANSFORM_SINK_PAD(self), self, refuse_caps);
}
