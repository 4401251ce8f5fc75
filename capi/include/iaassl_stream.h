/* The streaming core of the sound source localisation library, from C: interleaved samples in
 * chunks of any size go in, and the rows of iaassl_locate come out, one per decision window (per
 * frame in delays mode), with the talkers the tracker follows.
 *
 *     IaaSslStreamSettings s;
 *     iaassl_stream_settings_init(&s);
 *     s.geometry = IAASSL_CIRCULAR; s.spacing_cm = 6; s.track = 1;
 *     char why[256];
 *     IaaSslStream *st = iaassl_stream_new(&s, why, sizeof why);
 *     if (!st) { report(why); return; }
 *     iaassl_stream_feed_s16(st, interleaved, frames);
 *     IaaSslRow row;
 *     while (iaassl_stream_next_row(st, &row) == 1) use(&row);
 *     iaassl_stream_free(st);
 *
 * Nothing here prints, aborts or lets an exception out: every refusal is NULL or a negative
 * IaaSslStreamCode, with a reason in the words iaassl_locate uses. Running out of memory is one.
 *
 * With tracking, the stream can also frame whoever is talking for a camera's picture, as
 * iaassl_locate --track --frame WxH does: iaassl_stream_frame once, then, as the rows are taken,
 * iaassl_stream_crop for each video frame's time.
 *
 * Threads: a stream is used by one thread at a time (calls on one stream must not overlap);
 * separate streams may run in separate threads at once. The _settings_init and _name functions
 * may be called from any thread. */
#ifndef IAASSL_STREAM_H
#define IAASSL_STREAM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The most talkers a row holds, the highest max_talkers takes. */
#define IAASSL_STREAM_MAX_TALKERS 16
/* The most delays a row holds: one per pair against microphone 0 of four. */
#define IAASSL_STREAM_MAX_DELAYS 3

typedef enum { IAASSL_LINEAR = 0, IAASSL_CIRCULAR = 1 } IaaSslGeometry;

/* Direction: an angle per decision window. Delays: each pair's delay per 128-sample frame. */
typedef enum { IAASSL_DIRECTION = 0, IAASSL_DELAYS = 1 } IaaSslMode;

/* What a decision window came to. */
typedef enum {
    IAASSL_OUTCOME_ANGLE = 0,
    IAASSL_OUTCOME_BELOW_GATE = 1,
    IAASSL_OUTCOME_NO_DIRECTION = 2,
    IAASSL_OUTCOME_DELAY_TOO_LARGE = 3
} IaaSslOutcome;

/* The negative results; 0 and above are successes. */
typedef enum {
    IAASSL_STREAM_BAD_ARGUMENT = -1, /* a NULL pointer, or samples the stream cannot take */
    IAASSL_STREAM_NO_MEMORY = -2,
    IAASSL_STREAM_LIBRARY_FAILED = -3 /* the localisation library failed on the samples */
} IaaSslStreamCode;

/* Takes one of the library's notes (its version, its buffer size, ...): one line, without its
 * line end, valid during the call. Called on the thread that called into the stream. */
typedef void (*IaaSslNoteCallback)(void *user, const char *note);

/* The options of iaassl_locate, under the same names and with the same ranges. Fill it with
 * iaassl_stream_settings_init, then change what differs. Fields may be added at the end in
 * later versions: size tells the library which ones the caller knows. */
typedef struct IaaSslStreamSettings {
    size_t size;              /* sizeof(IaaSslStreamSettings), set by iaassl_stream_settings_init */
    int channels;             /* 2 or 4, interleaved in microphone order */
    int rate;                 /* Hz: 8000, 16000, 32000 or 48000 */
    int geometry;             /* an IaaSslGeometry; a 2-channel array is linear */
    double spacing_cm;        /* between neighbouring microphones (a circle's diameter): 0.5 to 25 */
    int temperature;          /* of the air, degrees Celsius: -40 to 60 */
    int gate;                 /* level gate, dB relative to full scale: -80 to 0 */
    int frames;               /* 128-sample frames per decision: 1 to 1048576 */
    int mode;                 /* an IaaSslMode */
    int track;                /* non-zero: follow the talkers (direction mode only) */
    double forget;            /* seconds a talker not heard is kept: 0.1 to 86400; needs track */
    double remember;          /* seconds where a forgotten talker was stays theirs: 0 to 86400 */
    int max_talkers;          /* talkers known at once: 1 to 16; needs track */
    IaaSslNoteCallback notes; /* where the library's notes go; NULL drops them */
    void *notes_user;         /* handed to notes as it is */
} IaaSslStreamSettings;

typedef struct IaaSslTalker {
    int id;       /* the same for the same person for the whole run, never reused */
    double angle; /* degrees to one decimal: -90..90 on a line, 0..360 (exclusive) on a circle */
    int speaking; /* 1 while heard in this window */
} IaaSslTalker;

/* One row of iaassl_locate. */
typedef struct IaaSslRow {
    double time_s;         /* of the row's first sample, from the start or the last reset */
    IaaSslOutcome outcome; /* direction mode */
    int has_angle;         /* 1 when outcome is IAASSL_OUTCOME_ANGLE */
    int angle;             /* whole degrees, when has_angle */
    int n_delays;          /* delays mode: channels - 1, else 0 */
    int has_delay[IAASSL_STREAM_MAX_DELAYS]; /* 0 where the library rejected the frame */
    int delays[IAASSL_STREAM_MAX_DELAYS];    /* samples against microphone 0, when has_delay */
    int n_talkers;         /* with track: the talkers known after this window, in id order */
    IaaSslTalker talkers[IAASSL_STREAM_MAX_TALKERS];
} IaaSslRow;

/* The camera's lens: rectilinear (fov applies) or a 360-degree panorama over a circular array. */
typedef enum { IAASSL_RECTILINEAR = 0, IAASSL_PANORAMA = 1 } IaaSslLens;

/* What a crop shows. */
typedef enum { IAASSL_SHOT_ROOM = 0, IAASSL_SHOT_GROUP = 1, IAASSL_SHOT_PAIR = 2, IAASSL_SHOT_SPEAKER = 3 } IaaSslShot;

/* The framing options of iaassl_locate (--frame WxH and the camera and rules beside it), under the
 * same names and with the same ranges. Fill it with iaassl_stream_frame_settings_init; like the
 * stream's settings, it starts with its size so that it can grow. */
typedef struct IaaSslFrameSettings {
    size_t size;         /* sizeof(IaaSslFrameSettings), set by iaassl_stream_frame_settings_init */
    int width;           /* the source picture, pixels: 2 to 65536; the crops keep its shape */
    int height;
    int lens;            /* an IaaSslLens */
    double fov;          /* horizontal field of view of a rectilinear lens, degrees: 10 to 170 */
    double array_offset; /* the array's angle that looks along the lens's axis, degrees: -360 to 360 */
    int mirror;          /* non-zero: microphone 0 is on the picture's right */
    double max_zoom;     /* how far the speaker shot zooms in: 1 to 8 */
    double reaction;     /* seconds of speech before the camera goes to a new speaker: 0 to 30 */
    double hold;         /* least seconds on a shot: 0 to 60 */
    double pair_within;  /* two whose turns alternate this many seconds apart share a shot: 0 to 60 */
    double group_after;  /* seconds with no one holding the floor before everyone is shown: 0.5 to 600 */
} IaaSslFrameSettings;

/* Where a video frame is cropped: inside the picture, in its aspect ratio, even pixels. */
typedef struct IaaSslCrop {
    int x;
    int y;
    int width;
    int height;
    IaaSslShot shot;
    int n_ids; /* whom the shot frames, in id order; none for the room */
    int ids[IAASSL_STREAM_MAX_TALKERS];
} IaaSslCrop;

typedef struct IaaSslStream IaaSslStream;

/* The defaults of iaassl_locate: 4 channels, 16000 Hz, IAASSL_LINEAR, 5 cm, 25 degrees, -80 dB,
 * 32 frames, IAASSL_DIRECTION, no tracking (forget 30 s, remember 1800 s, 4 talkers), no notes. */
void iaassl_stream_settings_init(IaaSslStreamSettings *settings);

/* A stream for the settings, or NULL with the reason in why (NUL-terminated, cut to why_size;
 * why may be NULL). The library's first notes already go to settings->notes. */
IaaSslStream *iaassl_stream_new(const IaaSslStreamSettings *settings, char *why, size_t why_size);

/* NULL is fine. */
void iaassl_stream_free(IaaSslStream *stream);

/* Takes `frames` interleaved sample frames (frames * channels samples) and keeps the rows they
 * complete for iaassl_stream_next_row; what does not fill a frame waits for the next call.
 * Returns 0, or a negative IaaSslStreamCode. 0 frames is not an error. The rows wait until they
 * are taken, however many. The f32 samples are full scale at -1..1; beyond that they clip, and
 * NaN is silence. */
int iaassl_stream_feed_s16(IaaSslStream *stream, const int16_t *interleaved, size_t frames);
int iaassl_stream_feed_f32(IaaSslStream *stream, const float *interleaved, size_t frames);

/* 1 and the oldest row not yet taken in *row, 0 when none is ready, or a negative code. */
int iaassl_stream_next_row(IaaSslStream *stream, IaaSslRow *row);

/* Forgets the partial frame and window, the rows not taken and the talkers: the next sample
 * starts a fresh window at 0, as a new run. 0, or a negative code. */
int iaassl_stream_reset(IaaSslStream *stream);

/* The reason of the stream's last refusal, "" when none; valid until the next call on it. */
const char *iaassl_stream_last_error(const IaaSslStream *stream);

/* The defaults of iaassl_locate --frame: a 3840x2160 picture through a 90-degree rectilinear
 * lens, offset 0, not mirrored, zoom 2, reaction 2 s, hold 4 s, pair within 8 s, group after 10 s. */
void iaassl_stream_frame_settings_init(IaaSslFrameSettings *settings);

/* Frames the talkers of a tracking stream for the picture, from the rows taken from now on; a
 * second call starts afresh with its settings, and so does iaassl_stream_reset.
 * 0, or a negative code with the reason in iaassl_stream_last_error. */
int iaassl_stream_frame(IaaSslStream *stream, const IaaSslFrameSettings *settings);

/* The crop of the video frame at `time_s`, on the rows' clock, from the rows taken so far with
 * iaassl_stream_next_row: take them as they come, and the framing keeps up. A row's talkers
 * count from the end of its window, so the crop at a row's time_s plus its length (frames * 128
 * samples) is the one iaassl_locate --frame puts on that row. 0, or a negative code. */
int iaassl_stream_crop(IaaSslStream *stream, double time_s, IaaSslCrop *crop);

/* The word iaassl_locate prints for a shot ("room", "group", "pair", "speaker"), "" for others. */
const char *iaassl_stream_shot_name(IaaSslShot shot);

/* The word iaassl_locate prints for an outcome ("angle", "below_gate", ...), "" for others. */
const char *iaassl_stream_outcome_name(IaaSslOutcome outcome);

#ifdef __cplusplus
}
#endif

#endif
