/*
 * Turns the caller's IaaSslStreamSettings into the core's StreamSettings, and gives the C defaults
 * from a default-built StreamSettings. Two NumberField tables tie each C number to its core
 * member, its range and whether it needs tracking; take_numbers checks each entry, and
 * give_defaults fills the C struct from the same tables. Geometry and mode go through Choice
 * tables, so an unknown constant is refused by name, while channels and rate are copied as they
 * are.
 */
#include "settings_from_c.h"

#include "c_struct.h"
#include "option_check.h"

namespace iaassl_capi {

namespace {
using C = IaaSslStreamSettings;
using Core = ssl_stream::StreamSettings;

// A number the core takes as it is, with its range; a tracker's needs track.
template <typename Number> struct NumberField {
    const char *name;
    Number C::*c;
    Number Core::*core;
    ssl_stream::OptionRange range;
    bool needs_track;
};

constexpr NumberField<int> kIntFields[] = {
    {"temperature", &C::temperature, &Core::temperature_c, ssl_stream::kTemperatureC, false},
    {"gate", &C::gate, &Core::gate_db, ssl_stream::kGateDb, false},
    {"frames", &C::frames, &Core::frames, ssl_stream::kFramesPerDecision, false},
    {"max_talkers", &C::max_talkers, &Core::max_talkers, ssl_stream::kMaxTalkers, true},
};
constexpr NumberField<double> kRealFields[] = {
    {"spacing_cm", &C::spacing_cm, &Core::spacing_cm, ssl_stream::kSpacingCm, false},
    {"forget", &C::forget, &Core::forget_s, ssl_stream::kForgetS, true},
    {"remember", &C::remember, &Core::remember_s, ssl_stream::kRememberS, true},
};

// What the first header held: a caller's settings are never smaller.
constexpr std::size_t kFirstSize = offsetof(C, notes_user) + sizeof(void *);

constexpr Choice<ssl_stream::ArrayShape> kGeometries[] = {
    {IAASSL_LINEAR, "IAASSL_LINEAR", ssl_stream::ArrayShape::linear},
    {IAASSL_CIRCULAR, "IAASSL_CIRCULAR", ssl_stream::ArrayShape::circular},
};
constexpr Choice<ssl_stream::Mode> kModes[] = {
    {IAASSL_DIRECTION, "IAASSL_DIRECTION", ssl_stream::Mode::direction},
    {IAASSL_DELAYS, "IAASSL_DELAYS", ssl_stream::Mode::delays},
};

template <typename Number, std::size_t N>
void take_numbers(const C &c, Core &core, const NumberField<Number> (&fields)[N]) {
    // The defaults are what a tracker field is compared against below.
    const Core defaults;
    for (const auto &field : fields) {
        core.*field.core = ssl_stream::within(field.name, c.*field.c, field.range);
        // A tracker field is refused without track only when it differs from its default, so the
        // values from iaassl_stream_settings_init pass: max_talkers 4 with track 0 passes, 5
        // throws.
        if (field.needs_track && !c.track && core.*field.core != defaults.*field.core)
            throw ssl_stream::needs_track(field.name, "track");
    }
}

template <typename Number, std::size_t N>
void give_defaults(const Core &core, C &c, const NumberField<Number> (&fields)[N]) {
    for (const auto &field : fields) c.*field.c = core.*field.core;
}

} // namespace

IaaSslStreamSettings default_settings() {
    const Core core;
    C c{};
    c.size = sizeof(C);
    c.channels = core.channels;
    c.rate = core.sample_rate;
    c.geometry = c_choice(core.shape, kGeometries);
    c.mode = c_choice(core.mode, kModes);
    c.track = core.track;
    give_defaults(core, c, kIntFields);
    give_defaults(core, c, kRealFields);
    return c;
}

ssl_stream::StreamSettings checked_settings(const IaaSslStreamSettings &caller) {
    const C c = known_part(caller, kFirstSize, default_settings(), "IaaSslStreamSettings",
                           "iaassl_stream_settings_init");
    Core core;
    core.channels = c.channels;
    core.sample_rate = c.rate;
    core.shape = chosen("geometry", c.geometry, kGeometries);
    core.mode = chosen("mode", c.mode, kModes);
    // Any non-zero value turns tracking on, and the checks of the tracker fields below depend on
    // it.
    core.track = c.track != 0;
    take_numbers(c, core, kIntFields);
    take_numbers(c, core, kRealFields);
    return core;
}

} // namespace iaassl_capi
