#!/usr/bin/python3
"""The README's contact sheet: a simulated meeting of three framed by iaasslframe, one frame at each
change of shot with its time. The room is a still picture with each person where the camera sees them;
the meeting is iaassl_simulate's, played in real time through iaassllocate track=true.

Usage: GST_PLUGIN_PATH=build/gst framing_contact_sheet.py IAASSL_SIMULATE OUT.png
"""
import math
import os
import subprocess
import sys
import tempfile

import gi
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy

gi.require_version("Gst", "1.0")
from gi.repository import Gst

WIDTH, HEIGHT, OUT_WIDTH, OUT_HEIGHT, FPS = 3840, 2160, 640, 360, 10
# name, angle, colour, turns (seconds); the tracker numbers them as they first speak.
PEOPLE = [("1", 35, "#d2452b", "1-7,13.5-17"), ("2", 0, "#1f8a4c", "8-13,17.5-21"),
          ("3", -35, "#2f6fb0", "22-22.6,44-50")]
SECONDS = 52
# A shot's frame is taken once its move has settled, or just before the next change.
SETTLE_S = 1.5


def picture_x(angle):
    return WIDTH / 2 - WIDTH / 2 * math.tan(math.radians(angle))


def draw_room(path):
    figure = plt.figure(figsize=(WIDTH / 100, HEIGHT / 100), dpi=100)
    axes = figure.add_axes([0, 0, 1, 1], xlim=(0, WIDTH), ylim=(HEIGHT, 0))
    axes.axis("off")
    axes.add_patch(plt.Rectangle((0, 0), WIDTH, HEIGHT, color="#e8e2d6"))
    axes.add_patch(plt.Rectangle((0, 1500), WIDTH, 660, color="#b9a88c"))
    for name, angle, colour, _ in PEOPLE:
        x = picture_x(angle)
        axes.add_patch(plt.Rectangle((x - 220, 900), 440, 700, color=colour))
        axes.add_patch(plt.Circle((x, 720), 190, color=colour))
        axes.text(x, 1250, f"{name}\n{angle:+d}°", color="white", fontsize=90, ha="center", va="center")
    figure.savefig(path)
    plt.close(figure)


def frame_meeting(recording, room):
    pipeline = Gst.parse_launch(
        f"filesrc location={recording} ! wavparse ! iaassllocate name=loc track=true ! fakesink sync=true "
        f"filesrc location={room} ! pngdec ! videoconvert ! video/x-raw,format=I420 ! "
        f"imagefreeze num-buffers={SECONDS * FPS} ! video/x-raw,framerate={FPS}/1 ! iaasslframe locate=loc ! "
        f"video/x-raw,width={OUT_WIDTH},height={OUT_HEIGHT} ! videoconvert ! video/x-raw,format=RGB ! "
        "appsink name=out sync=true emit-signals=false")
    sink = pipeline.get_by_name("out")
    bus = pipeline.get_bus()
    frames, changes = {}, []
    pipeline.set_state(Gst.State.PLAYING)
    while True:
        sample = sink.emit("try-pull-sample", Gst.SECOND // FPS)
        if sample:
            buffer = sample.get_buffer()
            ok, info = buffer.map(Gst.MapFlags.READ)
            frames[round(buffer.pts / Gst.SECOND, 3)] = numpy.frombuffer(info.data, numpy.uint8).reshape(
                OUT_HEIGHT, OUT_WIDTH, 3).copy()
            buffer.unmap(info)
        while (message := bus.pop()) is not None:
            if message.type == Gst.MessageType.ERROR:
                raise SystemExit(message.parse_error()[0].message)
            s = message.get_structure()
            if message.type == Gst.MessageType.ELEMENT and s.get_name() == "iaassl-framing":
                shot = (s.get_value("shot"), " and ".join(str(i) for i in s.get_value("ids")))
                if not changes or changes[-1][1] != shot:
                    changes.append((s.get_value("timestamp") / Gst.SECOND, shot))
        if sink.get_property("eos"):
            break
    pipeline.set_state(Gst.State.NULL)
    return frames, changes


def contact_sheet(room, frames, changes, out):
    times = sorted(frames)
    tiles = [("the room, 3840×2160", plt.imread(room))]
    for (at, (shot, ids)), following in zip(changes, changes[1:] + [(SECONDS, None)]):
        settled = min(at + SETTLE_S, following[0] - 1 / FPS)
        frame = frames[max(t for t in times if t <= settled)]
        tiles.append((f"{at:.1f} s: {shot}{' of ' + ids if ids else ''}", frame))
    columns = 3
    rows = -(-len(tiles) // columns)
    figure, axes = plt.subplots(rows, columns, figsize=(4 * columns, 2.6 * rows), dpi=100)
    for axis in axes.flat:
        axis.axis("off")
    for axis, (title, picture) in zip(axes.flat, tiles):
        axis.imshow(picture)
        axis.set_title(title, fontsize=11)
    figure.suptitle("iaasslframe on a meeting of three, default rules: each change of shot, once settled", fontsize=12)
    figure.tight_layout()
    figure.savefig(out)


def main():
    simulate, out = sys.argv[1], sys.argv[2]
    Gst.init(None)
    with tempfile.TemporaryDirectory() as work:
        recording, room = os.path.join(work, "meeting.wav"), os.path.join(work, "room.png")
        talkers = [a for _, angle, _, turns in PEOPLE for a in ("--talker", "noise", str(angle), turns)]
        subprocess.run([simulate, "-o", recording, "--duration", str(SECONDS), "--room", "6", "5", "3",
                        "--absorption", "0.6", "--snr", "30", *talkers], check=True)
        draw_room(room)
        frames, changes = frame_meeting(recording, room)
        for at, shot in changes:
            print(f"{at:6.1f} s  {' '.join(shot)}")
        contact_sheet(room, frames, changes, out)


if __name__ == "__main__":
    main()
