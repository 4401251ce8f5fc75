#!/usr/bin/python3
"""What iaasslframe costs against videoscale at the same sizes: CPU time per video frame of the same
pipelines on the same audio, 4K I420 in and 1080p out, with the element's share found by taking away a
pipeline that only makes the pictures and runs the audio. The sinks keep to the clock, so that the
frames meet the talkers at their own times, as live.

Three scenes of 8 s: silence (the room shot, the whole picture scaled by half as videoscale does), one
talker (a speaker shot: half the picture at its own pixels) and two trading turns close by (the pan from
one to the other: a crop that moves every frame).

Usage: GST_PLUGIN_PATH=build/gst frame_cost.py IAASSL_SIMULATE
"""
import os
import resource
import subprocess
import sys
import tempfile

RUNS = 3
FPS = 30
SOURCE = "3840x2160"
OUTPUT = "1920x1080"
SECONDS = 8
SCENES = {"silence": ["--talker", "noise", "0", "7.9-8"], "one talker": ["--talker", "noise", "25", "0.2-8"],
          "two trading turns": ["--talker", "noise", "12", "0.2-3.5", "--talker", "noise", "-12", "3.8-8"]}


def child_cpu_seconds(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime


def pipelines(recording, frames):
    width, height = SOURCE.split("x")
    out_width, out_height = OUTPUT.split("x")
    audio = f"filesrc location={recording} ! wavparse ! iaassllocate name=loc track=true ! fakesink sync=true"
    # One picture made, then the same buffer again and again: the pictures cost next to nothing.
    video = (f"videotestsrc num-buffers=1 pattern=smpte ! video/x-raw,format=I420,width={width},height={height} ! "
             f"imagefreeze num-buffers={frames} ! video/x-raw,framerate={FPS}/1")
    out = f"video/x-raw,width={out_width},height={out_height} ! fakesink sync=true"
    return {"bare": f"{audio} {video} ! fakesink sync=true",
            "videoscale": f"{audio} {video} ! videoscale ! {out}",
            "iaasslframe": f"{audio} {video} ! iaasslframe locate=loc ! {out}"}


def per_frame_ms(recording, frames):
    commands = {name: ["gst-launch-1.0", "-q", *p.split()] for name, p in pipelines(recording, frames).items()}
    # Interleaved runs, the least of each: the machine is shared.
    seconds = {name: [] for name in commands}
    for _ in range(RUNS):
        for name, command in commands.items():
            seconds[name].append(child_cpu_seconds(command))
    return {name: (min(s) - min(seconds["bare"])) * 1000 / frames for name, s in seconds.items() if name != "bare"}


def main():
    simulate = sys.argv[1]
    frames = SECONDS * FPS
    print(f"CPU ms per frame, {SOURCE} I420 to {OUTPUT}, {frames} frames, least of {RUNS} runs, "
          f"less the pipeline without either:")
    with tempfile.TemporaryDirectory() as work:
        for scene, options in SCENES.items():
            recording = os.path.join(work, "scene.wav")
            subprocess.run([simulate, "-o", recording, "--duration", str(SECONDS), *options], check=True,
                           stdout=subprocess.DEVNULL)
            cost = per_frame_ms(recording, frames)
            print(f"  {scene:24s} videoscale {cost['videoscale']:6.2f} ms, iaasslframe {cost['iaasslframe']:6.2f} ms, "
                  f"iaasslframe / videoscale: {cost['iaasslframe'] / cost['videoscale']:.2f}")


if __name__ == "__main__":
    main()
