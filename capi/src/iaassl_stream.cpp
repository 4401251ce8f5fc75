// The C entries: each one catches whatever the core throws and turns it into a code and a
// reason, so that no exception crosses into C.
#include "iaassl_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "framing_from_c.h"
#include "option_check.h"
#include "row_to_c.h"
#include "sample_convert.h"
#include "settings_from_c.h"
#include "stream_error.h"
#include "window_stream.h"

// The handle C holds. core localises, rows holds what the feeds produced until next_row takes it,
// fresh_director is the framing as iaassl_stream_frame set it, and director is the one rows are
// fed into, which reset replaces with a copy of fresh_director.
struct IaaSslStream {
    std::unique_ptr<ssl_stream::WindowStream> core;
    // A row not yet taken, with the time its window ended: when its talkers are known.
    struct Pending {
        IaaSslRow row;
        // Seconds at which the row's window ends: its start sample plus samples_per_row, over the
        // rate; a row starting at sample 4096 with 4096 samples per row at 16000 Hz ends at 0.512
        // s.
        double end_s;
    };
    std::deque<Pending> rows;
    std::string last_error;
    // Kept untouched so that reset can restart the framing from nothing with the same settings.
    std::optional<ssl_stream::FramingDirector> fresh_director; // as iaassl_stream_frame made it
    std::optional<ssl_stream::FramingDirector> director;
};

namespace {
constexpr const char *kNoStream = "no stream (NULL)";
constexpr const char *kNoMemory = "not enough memory";
// f32 samples are converted this many frames at a time, on the stack.
constexpr std::size_t kConvertFrames = 512;

// With no callback the receiver is left empty; otherwise each note is copied into a std::string so
// the callback gets a NUL-terminated string that lives through the call.
ssl_stream::NoteReceiver note_receiver(IaaSslNoteCallback notes, void *user) {
    if (notes == nullptr) return {};
    return [notes, user](std::string_view note) { notes(user, std::string(note).c_str()); };
}

// The copy stops at why_size - 1 so the terminator always fits: a 20-character reason into 8 bytes
// gives 7 characters and a NUL. A size of 0 writes nothing.
void copy_reason(const char *reason, char *why, std::size_t why_size) {
    if (why == nullptr || why_size == 0) return;
    const std::size_t length = std::min(std::strlen(reason), why_size - 1);
    std::memcpy(why, reason, length);
    why[length] = '\0';
}

// Runs `body` on the stream, which is known not to be NULL; a failure becomes its code, with
// its reason kept as the stream's last error.
template <typename Body> int guarded(IaaSslStream &stream, Body &&body) {
    // The outer try catches what the handlers themselves throw, such as storing e.what() running
    // out of memory; the code is then NO_MEMORY and last_error is left as it stood.
    try {
        try {
            // Cleared first, so a success leaves "" as the last error.
            stream.last_error.clear();
            body();
            return 0;
        } catch (const std::bad_alloc &) {
            // Caught before std::exception, from which bad_alloc derives; in the other order
            // running out of memory would be reported as the library failing.
            stream.last_error = kNoMemory;
            return IAASSL_STREAM_NO_MEMORY;
        } catch (const std::exception &e) {
            stream.last_error = e.what();
            return IAASSL_STREAM_LIBRARY_FAILED;
        }
    } catch (...) { // the reason itself found no memory
        return IAASSL_STREAM_NO_MEMORY;
    }
}

// If storing the reason throws, it is swallowed and the refusal still returns its code.
int refuse(IaaSslStream &stream, const char *reason) {
    try {
        stream.last_error = reason;
    } catch (...) {
    }
    return IAASSL_STREAM_BAD_ARGUMENT;
}

template <typename Sample> int check_samples(IaaSslStream *stream, const Sample *interleaved, std::size_t frames) {
    // A NULL stream has nowhere to keep a reason, so only the code comes back.
    if (stream == nullptr) return IAASSL_STREAM_BAD_ARGUMENT;
    // NULL with 0 frames is accepted, as 0 frames is no error.
    if (interleaved == nullptr && frames > 0) return refuse(*stream, "no samples (NULL)");
    const auto channels = static_cast<std::size_t>(stream->core->settings().channels);
    // Keeps frames * channels from overflowing where the f32 feed steps through the samples; with
    // 4 channels, any count above SIZE_MAX / 4 is refused.
    if (frames > SIZE_MAX / channels) return refuse(*stream, "more samples than memory can hold");
    return 0;
}

void feed_core(IaaSslStream &stream, const std::int16_t *interleaved, std::size_t frames) {
    const int rate = stream.core->settings().sample_rate;
    const auto row_samples = stream.core->samples_per_row();
    // The callback runs once for each row the samples complete, so rows queue in the order the
    // core finishes them.
    stream.core->feed(interleaved, frames, [&stream, rate, row_samples](const ssl_stream::StreamRow &row) {
        const auto end = static_cast<double>(row.start_sample + row_samples);
        stream.rows.push_back({iaassl_capi::c_row(row, rate), end / rate});
    });
}

// The director hears a row's talkers as iaassl_locate's does, at the end of its window.
void direct(ssl_stream::FramingDirector &director, const IaaSslStream::Pending &taken) {
    // The talkers are rebuilt from the C row, so the director hears the same clamped list the
    // caller got.
    std::vector<ssl_stream::Talker> talkers;
    for (int i = 0; i < taken.row.n_talkers; ++i) {
        const IaaSslTalker &t = taken.row.talkers[i];
        talkers.push_back({t.id, t.angle, t.speaking != 0});
    }
    director.add_window(taken.end_s, talkers);
}
} // namespace

extern "C" {

void iaassl_stream_settings_init(IaaSslStreamSettings *settings) {
    if (settings != nullptr) *settings = iaassl_capi::default_settings();
}

IaaSslStream *iaassl_stream_new(const IaaSslStreamSettings *settings, char *why, std::size_t why_size) {
    if (settings == nullptr) {
        copy_reason("no settings (NULL)", why, why_size);
        return nullptr;
    }
    try {
        try {
            // The settings are checked before anything is allocated; a StreamError becomes the
            // reason in why, and the WindowStream constructor is where channels and rate are
            // checked.
            const ssl_stream::StreamSettings core = iaassl_capi::checked_settings(*settings);
            auto stream = std::make_unique<IaaSslStream>();
            stream->core = std::make_unique<ssl_stream::WindowStream>(
                core, note_receiver(settings->notes, settings->notes_user));
            // On success why is set to "", so the caller's buffer holds no earlier reason.
            copy_reason("", why, why_size);
            // Ownership passes to the C caller; iaassl_stream_free deletes it.
            return stream.release();
        } catch (const std::bad_alloc &) {
            copy_reason(kNoMemory, why, why_size);
        } catch (const std::exception &e) {
            copy_reason(e.what(), why, why_size);
        }
    } catch (...) {
        copy_reason(kNoMemory, why, why_size);
    }
    return nullptr;
}

void iaassl_stream_free(IaaSslStream *stream) { delete stream; }

int iaassl_stream_feed_s16(IaaSslStream *stream, const std::int16_t *interleaved, std::size_t frames) {
    if (const int refused = check_samples(stream, interleaved, frames)) return refused;
    return guarded(*stream, [&] { feed_core(*stream, interleaved, frames); });
}

int iaassl_stream_feed_f32(IaaSslStream *stream, const float *interleaved, std::size_t frames) {
    if (const int refused = check_samples(stream, interleaved, frames)) return refused;
    return guarded(*stream, [&] {
        const auto channels = static_cast<std::size_t>(stream->core->settings().channels);
        // Sized for 4 channels, the most the settings take; with 2 channels only half is used, and
        // count * channels never exceeds 2048.
        std::int16_t block[kConvertFrames * 4];
        // Each block goes through feed_core as s16 samples; a frame left unfinished at a block's
        // end waits in the core for the next block.
        for (std::size_t done = 0; done < frames; done += kConvertFrames) {
            const std::size_t count = std::min(kConvertFrames, frames - done);
            const float *from = interleaved + done * channels;
            for (std::size_t i = 0; i < count * channels; ++i) block[i] = ssl_stream::int16_from_float(from[i]);
            feed_core(*stream, block, count);
        }
    });
}

int iaassl_stream_next_row(IaaSslStream *stream, IaaSslRow *row) {
    if (stream == nullptr) return IAASSL_STREAM_BAD_ARGUMENT;
    if (row == nullptr) return refuse(*stream, "no row to fill (NULL)");
    stream->last_error.clear();
    if (stream->rows.empty()) return 0;
    // Copied before pop_front, which destroys the front element.
    const IaaSslStream::Pending taken = stream->rows.front();
    stream->rows.pop_front();
    *row = taken.row;
    // Without framing the row is simply handed out.
    if (!stream->director) return 1;
    // The director hears a row only when it is taken, so crops follow the rows taken so far; if
    // this fails, *row is already filled but the result is the negative code.
    const int directed = guarded(*stream, [&] { direct(*stream->director, taken); });
    return directed < 0 ? directed : 1;
}

int iaassl_stream_reset(IaaSslStream *stream) {
    if (stream == nullptr) return IAASSL_STREAM_BAD_ARGUMENT;
    // The queued rows go with the core's state, and the director goes back to a copy of
    // fresh_director, which is empty if iaassl_stream_frame was never called.
    return guarded(*stream, [stream] {
        stream->rows.clear();
        stream->core->reset();
        stream->director = stream->fresh_director;
    });
}

void iaassl_stream_frame_settings_init(IaaSslFrameSettings *settings) {
    if (settings != nullptr) *settings = iaassl_capi::default_frame_settings();
}

int iaassl_stream_frame(IaaSslStream *stream, const IaaSslFrameSettings *settings) {
    if (stream == nullptr) return IAASSL_STREAM_BAD_ARGUMENT;
    if (settings == nullptr) return refuse(*stream, "no frame settings (NULL)");
    const int checked = guarded(*stream, [&] {
        // Framing needs the talkers, so a stream without tracking is refused.
        if (!stream->core->settings().track) throw ssl_stream::needs_track("frame", "track");
        stream->fresh_director = iaassl_capi::checked_director(*settings);
    });
    // A refusal of the settings is the caller's, not the library's.
    if (checked == IAASSL_STREAM_LIBRARY_FAILED) return IAASSL_STREAM_BAD_ARGUMENT;
    // On refusal neither director changes, as fresh_director is assigned only after
    // checked_director returns.
    if (checked == 0) stream->director = stream->fresh_director;
    return checked;
}

int iaassl_stream_crop(IaaSslStream *stream, double time_s, IaaSslCrop *crop) {
    if (stream == nullptr) return IAASSL_STREAM_BAD_ARGUMENT;
    if (crop == nullptr) return refuse(*stream, "no crop to fill (NULL)");
    // A crop needs a director, which only a successful iaassl_stream_frame makes.
    if (!stream->director) return refuse(*stream, "no framing: call iaassl_stream_frame first");
    // NaN and infinities are refused here, before they reach the director.
    if (!std::isfinite(time_s)) return refuse(*stream, "time_s: a video frame's time is a finite number of seconds");
    return guarded(*stream, [&] { *crop = iaassl_capi::c_crop(stream->director->at(time_s)); });
}

const char *iaassl_stream_shot_name(IaaSslShot shot) {
    switch (shot) {
    case IAASSL_SHOT_ROOM:
    case IAASSL_SHOT_GROUP:
    case IAASSL_SHOT_PAIR:
    // Only the four known constants reach shot_word; any other int a C caller passes gives "".
    case IAASSL_SHOT_SPEAKER: return ssl_stream::shot_word(static_cast<ssl_stream::Shot>(shot));
    }
    return "";
}

const char *iaassl_stream_last_error(const IaaSslStream *stream) {
    // A NULL stream gets a fixed reason rather than a failure.
    return stream == nullptr ? kNoStream : stream->last_error.c_str();
}

const char *iaassl_stream_outcome_name(IaaSslOutcome outcome) {
    switch (outcome) {
    case IAASSL_OUTCOME_ANGLE:
    case IAASSL_OUTCOME_BELOW_GATE:
    case IAASSL_OUTCOME_NO_DIRECTION:
    case IAASSL_OUTCOME_DELAY_TOO_LARGE: return ssl_stream::outcome_word(static_cast<ssl_stream::Outcome>(outcome));
    }
    return "";
}

} // extern "C"
