/* Reads raw signed 16-bit interleaved samples from standard input and prints, for each decision
 * window, who is speaking and where everyone known stands; given a picture's size, also the crop
 * that frames them at the window's end:
 *     arecord -D hw:1,0 -c 4 -r 16000 -f S16_LE -t raw | talkers 4 16000 circular 6 3840x2160
 * Build: cc talkers.c $(pkg-config --cflags --libs iaassl-stream) -o talkers */
#include <iaassl_stream.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { CHUNK_FRAMES = 1024, MOST_CHANNELS = 4 };

static void print_row(const IaaSslRow *row) {
    printf("%8.3f s  %-15s", row->time_s, iaassl_stream_outcome_name(row->outcome));
    for (int i = 0; i < row->n_talkers; ++i) {
        const IaaSslTalker *t = &row->talkers[i];
        printf("  #%d %6.1f%s", t->id, t->angle, t->speaking ? " speaking" : "");
    }
}

static void print_crop(const IaaSslCrop *c) {
    printf("  | %d,%d %dx%d %s", c->x, c->y, c->width, c->height, iaassl_stream_shot_name(c->shot));
    for (int i = 0; i < c->n_ids; ++i) printf(" #%d", c->ids[i]);
}

int main(int argc, char **argv) {
    IaaSslStreamSettings s;
    iaassl_stream_settings_init(&s);
    if (argc > 1) s.channels = atoi(argv[1]);
    if (argc > 2) s.rate = atoi(argv[2]);
    if (argc > 3) s.geometry = strcmp(argv[3], "circular") == 0 ? IAASSL_CIRCULAR : IAASSL_LINEAR;
    if (argc > 4) s.spacing_cm = atof(argv[4]);
    s.track = 1;

    char why[256];
    IaaSslStream *stream = iaassl_stream_new(&s, why, sizeof why);
    if (stream == NULL) {
        fprintf(stderr, "talkers: %s\n", why);
        return 1;
    }
    IaaSslFrameSettings f;
    iaassl_stream_frame_settings_init(&f);
    const int framing = argc > 5 && sscanf(argv[5], "%dx%d", &f.width, &f.height) == 2;
    int rc = framing ? iaassl_stream_frame(stream, &f) : 0;
    const double row_s = s.frames * 128.0 / s.rate;
    static int16_t chunk[CHUNK_FRAMES * MOST_CHANNELS];
    size_t frames;
    while (rc >= 0 && (frames = fread(chunk, sizeof *chunk * (size_t)s.channels, CHUNK_FRAMES, stdin)) > 0) {
        rc = iaassl_stream_feed_s16(stream, chunk, frames);
        IaaSslRow row;
        IaaSslCrop crop;
        while (rc >= 0 && (rc = iaassl_stream_next_row(stream, &row)) == 1) {
            print_row(&row);
            if (framing && (rc = iaassl_stream_crop(stream, row.time_s + row_s, &crop)) == 0) print_crop(&crop);
            putchar('\n');
        }
    }
    if (rc < 0) fprintf(stderr, "talkers: %s\n", iaassl_stream_last_error(stream));
    iaassl_stream_free(stream);
    return rc < 0 ? 1 : 0;
}
