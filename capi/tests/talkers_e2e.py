"""The example program over raw samples on standard input prints the talkers iaassl_locate
reports for the same samples."""
import json
import os
import re
import subprocess
import tempfile
import unittest
import wave

LOCATE = os.environ["IAASSL_LOCATE"]
SIMULATE = os.environ["IAASSL_SIMULATE"]
TALKERS = os.environ["IAASSL_TALKERS"]
# A cross-built program runs under the emulator that CTest names; on the host there is none.
EMULATOR = os.environ.get("IAASSL_EMULATOR", "").split()
MEETING = ["--room", 6, 5, 3, "--absorption", 0.6, "--snr", 30,
           "--talker", "noise", -50, "0.5-2.5,5-6.5", "--talker", "noise", 30, "3-4.5"]
PICTURE = "1920x1080"
ROW = re.compile(r" *(\d+\.\d{3}) s  (\w+) *((?:  #\d+ +-?\d+\.\d(?: speaking)?)*)"
                 r"  \| (\d+),(\d+) (\d+)x(\d+) (\w+)((?: #\d+)*)")
TALKER = re.compile(r"#(\d+) +(-?\d+\.\d)( speaking)?")


def run(*args, stdin=None):
    result = subprocess.run(EMULATOR + [str(a) for a in args], input=stdin, capture_output=True, timeout=300)
    if result.returncode != 0:
        raise AssertionError(f"{args} failed ({result.returncode}): {result.stderr.decode()}")
    return result.stdout.decode()


class ExampleTest(unittest.TestCase):
    def test_the_example_prints_the_tools_talkers_and_crops(self):
        for geometry, spacing in (("linear", 5), ("circular", 6)):
            with self.subTest(geometry=geometry), tempfile.TemporaryDirectory() as work:
                wav = os.path.join(work, "meeting.wav")
                run(SIMULATE, "-o", wav, "--geometry", geometry, "--spacing", spacing, *MEETING)
                with wave.open(wav) as w:
                    raw = w.readframes(w.getnframes())
                tool = [json.loads(line) for line in run(
                    LOCATE, "-", "--raw-rate", 16000, "--raw-channels", 4, "--geometry", geometry,
                    "--spacing", spacing, "--track", "--frame", PICTURE, "--format", "jsonl",
                    stdin=raw).splitlines()]
                expected = [(f"{o['time_s']:.3f}", o["outcome"],
                             [(t["id"], f"{t['angle']:.1f}", t["speaking"]) for t in o["talkers"]],
                             [o["x"], o["y"], o["width"], o["height"]], o["shot"], o["ids"]) for o in tool]
                printed = []
                for line in run(TALKERS, 4, 16000, geometry, spacing, PICTURE, stdin=raw).splitlines():
                    m = ROW.fullmatch(line)
                    self.assertTrue(m, line)
                    printed.append((m[1], m[2], [(int(t[0]), t[1], bool(t[2])) for t in TALKER.findall(m[3])],
                                    [int(m[i]) for i in range(4, 8)], m[8], [int(i) for i in re.findall(r"\d+", m[9])]))
                self.assertEqual(printed, expected)
                self.assertEqual(max(len(row[2]) for row in printed), 2)
                self.assertIn("speaker", {row[4] for row in printed})


if __name__ == "__main__":
    unittest.main()
