/*
 * Turns the caller's IaaSslFrameSettings into a FramingDirector, and the director's framing back
 * into an IaaSslCrop. Three Field tables tie each C number to its member of Camera or FramingRules
 * and to its range. take_numbers walks a table from C to core, checking each value with within,
 * and give_defaults walks the same table the other way to fill the C defaults from a default-built
 * Camera and FramingRules. The lens goes through a Choice table instead, so a constant outside it
 * is refused by name.
 */
#include "framing_from_c.h"

#include <algorithm>

#include "c_struct.h"
#include "option_check.h"

namespace iaassl_capi {

namespace {
using F = IaaSslFrameSettings;

// A number the camera or the rules take as it is, with its range.
template <typename Core, typename Number> struct Field {
    const char *name;
    // Pointers to members let one table serve both directions: C field to core member when
    // checking, core member to C field when giving defaults.
    Number F::*c;
    Number Core::*core;
    ssl_stream::OptionRange range;
};

constexpr Field<ssl_stream::Camera, int> kPictureFields[] = {
    {"width", &F::width, &ssl_stream::Camera::width, ssl_stream::kPictureSide},
    {"height", &F::height, &ssl_stream::Camera::height, ssl_stream::kPictureSide},
};
constexpr Field<ssl_stream::Camera, double> kCameraFields[] = {
    {"fov", &F::fov, &ssl_stream::Camera::fov_deg, ssl_stream::kFovDeg},
    {"array_offset", &F::array_offset, &ssl_stream::Camera::array_offset_deg, ssl_stream::kArrayOffsetDeg},
};
constexpr Field<ssl_stream::FramingRules, double> kRuleFields[] = {
    {"max_zoom", &F::max_zoom, &ssl_stream::FramingRules::max_zoom, ssl_stream::kMaxZoom},
    {"reaction", &F::reaction, &ssl_stream::FramingRules::reaction_s, ssl_stream::kReactionS},
    {"hold", &F::hold, &ssl_stream::FramingRules::hold_s, ssl_stream::kHoldS},
    {"pair_within", &F::pair_within, &ssl_stream::FramingRules::pair_within_s, ssl_stream::kPairWithinS},
    {"group_after", &F::group_after, &ssl_stream::FramingRules::group_after_s, ssl_stream::kGroupAfterS},
};

constexpr Choice<ssl_stream::Lens> kLenses[] = {
    {IAASSL_RECTILINEAR, "IAASSL_RECTILINEAR", ssl_stream::Lens::rectilinear},
    {IAASSL_PANORAMA, "IAASSL_PANORAMA", ssl_stream::Lens::panorama},
};

// c_crop casts the core's shot straight to the C enum, so the build stops here if the two orders
// ever part.
static_assert(IAASSL_SHOT_ROOM == static_cast<int>(ssl_stream::Shot::room) &&
                  IAASSL_SHOT_GROUP == static_cast<int>(ssl_stream::Shot::group) &&
                  IAASSL_SHOT_PAIR == static_cast<int>(ssl_stream::Shot::pair) &&
                  IAASSL_SHOT_SPEAKER == static_cast<int>(ssl_stream::Shot::speaker),
              "the C shots are the core's");

template <typename Core, typename Number, std::size_t N>
void take_numbers(const F &c, Core &core, const Field<Core, Number> (&fields)[N]) {
    // The first value out of its range throws with the field's name, and the fields after it are
    // not checked.
    for (const auto &field : fields) core.*field.core = ssl_stream::within(field.name, c.*field.c, field.range);
}

template <typename Core, typename Number, std::size_t N>
void give_defaults(const Core &core, F &c, const Field<Core, Number> (&fields)[N]) {
    for (const auto &field : fields) c.*field.c = core.*field.core;
}
} // namespace

// The defaults are whatever a default-built Camera and FramingRules hold, so the C defaults follow
// the core's.
IaaSslFrameSettings default_frame_settings() {
    const ssl_stream::Camera camera;
    const ssl_stream::FramingRules rules;
    F c{};
    c.size = sizeof(F);
    give_defaults(camera, c, kPictureFields);
    give_defaults(camera, c, kCameraFields);
    give_defaults(rules, c, kRuleFields);
    c.lens = c_choice(camera.lens, kLenses);
    c.mirror = camera.mirror;
    return c;
}

ssl_stream::FramingDirector checked_director(const IaaSslFrameSettings &caller) {
    // The first size passed is sizeof(F) itself, so only a size of exactly sizeof(F) passes;
    // anything else is refused with the name of the init function.
    const F c = known_part(caller, sizeof(F), default_frame_settings(), "IaaSslFrameSettings",
                           "iaassl_stream_frame_settings_init");
    ssl_stream::Camera camera;
    ssl_stream::FramingRules rules;
    take_numbers(c, camera, kPictureFields);
    take_numbers(c, camera, kCameraFields);
    take_numbers(c, rules, kRuleFields);
    camera.lens = chosen("lens", c.lens, kLenses);
    // Any non-zero value counts as mirrored.
    camera.mirror = c.mirror != 0;
    // The crops keep the picture's own shape, as the tool's do.
    return ssl_stream::FramingDirector(camera, rules, double(camera.width) / camera.height);
}

IaaSslCrop c_crop(const ssl_stream::Framing &framing) {
    IaaSslCrop c{};
    c.x = framing.crop.x;
    c.y = framing.crop.y;
    c.width = framing.crop.width;
    c.height = framing.crop.height;
    c.shot = static_cast<IaaSslShot>(framing.shot);
    // Clamped so the copy never runs past the fixed ids array; ids beyond
    // IAASSL_STREAM_MAX_TALKERS are dropped.
    c.n_ids = static_cast<int>(std::min<std::size_t>(framing.ids.size(), IAASSL_STREAM_MAX_TALKERS));
    std::copy_n(framing.ids.begin(), c.n_ids, c.ids);
    return c;
}

} // namespace iaassl_capi
