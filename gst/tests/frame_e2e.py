"""iaasslframe end to end: a still picture with a coloured box where each talker sits and a simulated
meeting for the audio; the cropped frames show whoever talks, report mode passes the picture untouched,
and a pipeline that cannot be framed says why."""
import os
import re
import subprocess
import tempfile
import unittest

import matplotlib.image
import numpy

SIMULATE = os.environ["IAASSL_SIMULATE"]
EMULATOR = os.environ.get("IAASSL_EMULATOR", "").split()
GST_LAUNCH = os.environ.get("IAASSL_GST_LAUNCH", "gst-launch-1.0").split()
WIDTH, HEIGHT, OUT_WIDTH, OUT_HEIGHT, FPS = 1280, 720, 320, 180, 5
# Positive angles on the picture's left; at the default 90-degree lens, x = W/2 - W/2 tan(a).
SEATS = {"red": (20, (255, 0, 0)), "blue": (-20, (0, 0, 255))}
TURNS = {"red": "0.3-6.5", "blue": "7.5-14"}
FRAMING = re.compile(r"iaassl-framing, timestamp=\(guint64\)(\d+), x=\(int\)(\d+), y=\(int\)(\d+), "
                     r"width=\(int\)(\d+), height=\(int\)(\d+), shot=\(string\)(\w+), ids=\(GValueArray\)<([^>]*)>")


def picture_x(angle):
    return WIDTH / 2 - WIDTH / 2 * numpy.tan(numpy.radians(angle))


def still_picture(path):
    picture = numpy.full((HEIGHT, WIDTH, 3), 128, numpy.uint8)
    for angle, colour in SEATS.values():
        x = int(picture_x(angle))
        picture[HEIGHT // 2 - 150:HEIGHT // 2 + 150, x - 40:x + 40] = colour
    matplotlib.image.imsave(path, picture)
    return picture


def colours_in(frame):
    """The seats whose colour covers a good share of the frame."""
    return {name for name, (_, colour) in SEATS.items() if numpy.all(frame == colour, axis=2).mean() > 0.01}


class FrameElement(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.path = lambda _, name: os.path.join(cls.dir.name, name)
        talkers = [a for name, (angle, _) in SEATS.items() for a in ("--talker", "noise", str(angle), TURNS[name])]
        subprocess.run(EMULATOR + [SIMULATE, "-o", cls.path(cls, "meeting.wav"), "--snr", "30", *talkers], check=True)
        cls.picture = still_picture(cls.path(cls, "still.png"))
        video = (f"filesrc location={cls.path(cls, 'still.png')} ! pngdec ! videoconvert ! video/x-raw,format=RGB ! "
                 f"imagefreeze num-buffers={14 * FPS} ! video/x-raw,framerate={FPS}/1 ! tee name=t ")
        launched = subprocess.run(GST_LAUNCH + ["-m"] + (
            f"filesrc location={cls.path(cls, 'meeting.wav')} ! wavparse ! iaassllocate name=loc track=true ! "
            f"fakesink sync=true {video} t. ! queue ! iaasslframe name=crop locate=loc ! "
            f"video/x-raw,width={OUT_WIDTH},height={OUT_HEIGHT} ! filesink location={cls.path(cls, 'crop.rgb')} sync=true "
            f"t. ! queue ! iaasslframe name=report locate=loc mode=report ! "
            f"filesink location={cls.path(cls, 'report.rgb')} sync=true").split(),
            capture_output=True, text=True, timeout=120)
        assert launched.returncode == 0, launched.stderr
        cls.messages = {"crop": [], "report": []}
        for line in launched.stdout.splitlines():
            m = FRAMING.search(line)
            if m:
                element = re.search(r'from element "(\w+)"', line)[1]
                cls.messages[element].append((int(m[1]) / 1e9, *map(int, m.group(2, 3, 4, 5)), m[6], m[7].split()))

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def frames(self, name, width, height):
        data = numpy.fromfile(self.path(name), numpy.uint8)
        return data.reshape(-1, height, width, 3)

    def test_the_crop_shows_whoever_talks(self):
        frames = self.frames("crop.rgb", OUT_WIDTH, OUT_HEIGHT)
        self.assertEqual(len(frames), 14 * FPS)
        seen = {t: colours_in(frames[int(t * FPS)]) for t in (1, 5.5, 13)}
        self.assertEqual(seen, {1: {"red", "blue"}, 5.5: {"red"}, 13: {"blue"}})

    def test_messages_at_each_change_and_each_second(self):
        messages = self.messages["crop"]
        times = [m[0] for m in messages]
        self.assertEqual(times, sorted(times))
        self.assertLessEqual(max(b - a for a, b in zip(times, times[1:])), 1 + 1e-6)
        shots = [(shot, ids) for *_, shot, ids in messages]
        self.assertEqual([s for i, s in enumerate(shots) if i == 0 or s != shots[i - 1]][:3],
                         [("room", []), ("speaker", ["1"]), ("speaker", ["2"])])
        for _, x, y, width, height, _, _ in messages:
            self.assertTrue(0 <= x <= WIDTH - width and 0 <= y <= HEIGHT - height and width * 9 == height * 16)

    def test_report_mode_passes_the_picture_and_reports_the_same_crops(self):
        frames = self.frames("report.rgb", WIDTH, HEIGHT)
        self.assertEqual(len(frames), 14 * FPS)
        self.assertTrue(numpy.array_equal(frames[-1], self.picture))
        self.assertEqual({m[5] for m in self.messages["report"]}, {m[5] for m in self.messages["crop"]})

    def test_a_pipeline_it_cannot_follow_says_why(self):
        audio = f"filesrc location={self.path('meeting.wav')} ! wavparse ! "
        video = "videotestsrc num-buffers=2 ! iaasslframe"
        for pipeline, why in ((f"{audio} iaassllocate name=loc ! fakesink {video} locate=loc ! fakesink",
                               "iaassllocate 'loc' does not follow talkers: set its track=true"),
                              (f"{audio} fakesink {video} locate=loc ! fakesink", "no element named 'loc'"),
                              (f"{audio} identity name=loc ! fakesink {video} locate=loc ! fakesink",
                               "'loc' is a GstIdentity, not an iaassllocate")):
            launched = subprocess.run(GST_LAUNCH + pipeline.split(), capture_output=True, text=True, timeout=60)
            self.assertNotEqual(launched.returncode, 0)
            self.assertIn(why, launched.stdout + launched.stderr)


if __name__ == "__main__":
    unittest.main()
