#!/usr/bin/python3
"""How well iaassl_locate --track follows talkers in reverberant meetings drawn at random from seeds.

Each seed draws a room, an array, talkers, voices, noise and perhaps a walker (see README.md); the tool
locates each meeting with its defaults and `--track --format jsonl`, and meeting_score.py scores it.
Per set of seeds it prints the median, the worse 10th percentile and the worst of each figure, for the
tracker and the raw rows; `--named` scores the fixed rooms of the tracker's aims. Not a test.
"""
import argparse
import concurrent.futures
import contextlib
import dataclasses
import math
import os
import random
import statistics
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import meeting_score  # noqa: E402
import track_meetings  # noqa: E402

TOLERANCE_DEG = {4: 8.0, 2: 10.0}
ARRAYS = [("linear", 4), ("circular", 4), ("linear", 2)]
SPACING_CM = "5"
DURATION_S = 60.0
SEPARATION_DEG = 15.0
WALL_MARGIN_M = 0.3
# A line cannot tell front from back: its talkers stand in front of it, off its ends.
LINE_SPAN_DEG = 75.0
# Each synthesised talker: an espeak-ng voice at a pitch of its own.
SYNTHESISED = [("en-us", 40), ("en-gb", 60), ("en-029", 50), ("en-gb-scotland", 30)]
WALKERS_SHARE = 0.4
WALKING_DEG_S = (5.0, 20.0)
WALKED_DEG = 80.0
SENSOR_SNR_DB = "45"
FIGURES = [("coverage", 3, True), ("purity", 3, True), ("false", 3, False),
           ("latency_median", 2, False), ("latency_p90", 2, False)]


@dataclasses.dataclass
class Talker:
    voice: str          # a folder of utterances
    angle: float
    distance: float
    height: float
    speed: float = 0.0  # degrees per second while walking
    times: list = dataclasses.field(default_factory=list)

    def where(self):
        return f"{self.angle:.1f}{f'/{self.speed:.2f}' if self.speed else ''}@{self.distance:.2f},{self.height:.2f}"


@dataclasses.dataclass
class Meeting:
    name: str
    room: tuple
    rt60: float
    geometry: str
    mics: int
    array_at: tuple
    snr: float
    talkers: list

    def simulate_command(self, simulate, recording, truth, seed):
        command = [simulate, "-o", recording, "--truth", truth, "--mics", str(self.mics),
                   "--geometry", self.geometry, "--spacing", SPACING_CM,
                   "--room", *[f"{v:.2f}" for v in self.room], "--rt60", f"{self.rt60:.2f}",
                   "--array-at", *[f"{v:.2f}" for v in self.array_at], "--diffuse-noise", f"{self.snr:.1f}",
                   "--snr", SENSOR_SNR_DB, "--duration", str(DURATION_S), "--seed", str(seed)]
        for t in self.talkers:
            command += ["--talker", t.voice, t.where(), ",".join(f"{a:.2f}-{b:.2f}" for a, b in t.times)]
        return command


def utterance_seconds(folder):
    seconds = []
    for name in sorted(os.listdir(folder)):
        with wave.open(os.path.join(folder, name)) as w:
            seconds.append(w.getnframes() / w.getframerate())
    return seconds


def synthesise_voices(work):  # a folder for each synthesised talker, one sentence a file
    folders = []
    for index, (voice, pitch) in enumerate(SYNTHESISED):
        folder = os.path.join(work, f"synth{index}")
        os.makedirs(folder, exist_ok=True)
        text = track_meetings.VOICES[index % len(track_meetings.VOICES)].text
        for n, sentence in enumerate(s for s in text.split(". ") if s):
            spoken, path = os.path.join(work, "spoken.wav"), os.path.join(folder, f"{n:02d}.wav")
            track_meetings.run(["espeak-ng", "-v", voice, "-p", str(pitch), "-w", spoken, sentence])
            track_meetings.run(["sox", "-R", spoken, "-r", track_meetings.RATE, path, "gain", "-n", "-3"])
        folders.append(folder)
    return folders


def levelled_voices(voices, work):
    """Each real speaker's utterances at the synthesised ones' peak: the drawn SNR is each talker's own."""
    speakers = [name for name in sorted(os.listdir(voices)) if os.path.isdir(os.path.join(voices, name))]
    for name in speakers:
        os.makedirs(os.path.join(work, name), exist_ok=True)
        for u in sorted(os.listdir(os.path.join(voices, name))):
            track_meetings.run(["sox", os.path.join(voices, name, u), os.path.join(work, name, u), "gain", "-n", "-3"])
    return [os.path.join(work, name) for name in speakers]


def fits(room, array_at, angle, distance):
    a = math.radians(angle)
    x, y = array_at[0] - distance * math.sin(a), array_at[1] + distance * math.cos(a)
    return WALL_MARGIN_M < x < room[0] - WALL_MARGIN_M and WALL_MARGIN_M < y < room[1] - WALL_MARGIN_M


def apart(angle, others, geometry):
    return all(meeting_score.angle_distance(geometry)(angle, o) >= SEPARATION_DEG for o in others)


def draw_array(r, room):
    x = r.uniform(0.35, 0.65) * room[0]
    if r.random() < 0.5:  # on a display at the wall y = 0, the talkers in front
        return (x, 0.15, r.uniform(0.9, 1.4)), True
    return (x, r.uniform(0.35, 0.65) * room[1], 0.75), False


def draw_talkers(r, count, room, array_at, geometry, in_front, voices):
    """Talkers at their own angle, distance and height, inside the room; None where they do not fit."""
    talkers = []
    for voice in r.sample(voices, count):
        for _ in range(200):
            span = LINE_SPAN_DEG if geometry == "linear" or in_front else 180.0
            angle, distance = r.uniform(-span, span), r.uniform(0.8, 4.0)
            if fits(room, array_at, angle, distance) and apart(angle, [t.angle for t in talkers], geometry):
                talkers.append(Talker(voice, angle, distance, r.uniform(1.1, 1.6)))
                break
        else:
            return None
    return talkers


def walk_fits(r, walker, room, array_at, geometry, in_front, span):
    """A speed that keeps the walker in the room, and on a line in front of it, for `span` seconds."""
    for _ in range(50):
        speed = r.uniform(*WALKING_DEG_S) * r.choice([-1, 1])
        speed = math.copysign(min(abs(speed), WALKED_DEG / span), speed)
        angles = [walker.angle + speed * span * step / 20 for step in range(21)]
        in_span = all(abs(a) <= LINE_SPAN_DEG for a in angles) or (geometry != "linear" and not in_front)
        if in_span and all(fits(room, array_at, a, walker.distance) for a in angles):
            return speed
    return 0.0


def schedule_turns(r, talkers, lengths, walker):
    """Turns one after another, now and then overlapping the one before; a walker's come in one run."""
    turns_of = {id(k): 0 for k in talkers}
    walker_turns = 3 if walker else 0
    walk_at = r.uniform(0.2, 0.6) * DURATION_S
    previous, end, overlap = None, 0.5, False
    while end < DURATION_S - 1.0:
        if walker_turns and end >= walk_at:
            talker = walker
            walker_turns -= 1
        else:
            seated = [k for k in talkers if k is not walker]
            others = [k for k in seated if k is not previous]
            talker = r.choice(others or seated)
        if talker is previous:
            start = end + r.uniform(0.2, 0.5)
        else:
            start = end - 0.5 if overlap else end + r.uniform(0.3, 2.5)
        length = lengths[talker.voice][turns_of[id(talker)] % len(lengths[talker.voice])]
        end = min(start + length, DURATION_S)
        talker.times.append((start, end))
        turns_of[id(talker)] += 1
        previous, overlap = talker, r.random() < 0.15
    for k in talkers:
        k.times = [(a, b) for a, b in k.times if b - a > 0.3]
    return [k for k in talkers if k.times]


def draw_meeting(seed, real, synthesised, lengths):
    r = random.Random(seed)
    geometry, mics = ARRAYS[seed % len(ARRAYS)]
    while True:
        room = (r.uniform(3, 10), r.uniform(3, 8), r.uniform(2.5, 3.5))
        array_at, in_front = draw_array(r, room)
        voices = r.sample(real, 2) + r.sample(synthesised, 2)
        talkers = draw_talkers(r, r.randint(2, 4), room, array_at, geometry, in_front, voices)
        if talkers:
            break
    walker = talkers[-1] if r.random() < WALKERS_SHARE else None
    talkers = schedule_turns(r, talkers, lengths, walker)
    if walker in talkers:
        span = walker.times[-1][1] - walker.times[0][0]
        walker.speed = walk_fits(r, walker, room, array_at, geometry, in_front, span)
    return Meeting(f"seed {seed}", room, r.uniform(0.2, 0.8), geometry, mics, array_at, r.uniform(5, 30), talkers)


def named_meetings(real, synthesised, lengths):
    """The rooms of the tracker's aims, each drawn from a seed (one of its array) and set as its aim says."""
    def drawn(name, seed, **settings):
        meeting = draw_meeting(seed, real, synthesised, lengths)
        meeting.name = name
        for key, value in settings.items():
            setattr(meeting, key, value)
        return meeting

    # The first seed from 4005 on whose meeting has a walker, on a 4-microphone line.
    seed = next(s for s in range(4005, 5000, len(ARRAYS))
                if any(t.speed for t in draw_meeting(s, real, synthesised, lengths).talkers))
    walking = drawn("0.6 s, 10 dB, walker, real voices", seed, rt60=0.6, snr=10.0)
    for t, voice in zip(walking.talkers, real):
        t.voice = voice
    far = drawn("0.7 s, talkers 4 m away", 4002, rt60=0.7, snr=20.0, room=(10.0, 8.0, 3.0),
                array_at=(5.0, 0.15, 1.1))
    for t in far.talkers:
        t.distance, t.speed = 4.0, 0.0
    low = drawn("0.4 s, 5 dB SNR", 4003, rt60=0.4, snr=5.0)
    two = drawn("2 mics, 0.5 s", 4004, rt60=0.5, snr=20.0)
    alone = drawn("noise alone, 0.5 s", 4001, rt60=0.5, snr=20.0, talkers=[])
    return [walking, far, low, two, alone]


def score_meeting(meeting, seed, args, work):
    stem = os.path.join(work, meeting.name.replace(" ", "_").replace(",", "").replace("/", "-"))
    recording, truth, rows = stem + ".wav", stem + "_truth.csv", stem + "_rows.jsonl"
    track_meetings.run(meeting.simulate_command(args.simulate, recording, truth, seed))
    with open(rows, "w") as out:
        subprocess.run([args.locate, recording, "--track", "--format", "jsonl", "--geometry", meeting.geometry,
                        "--spacing", SPACING_CM], check=True, stdout=out)
    figures = meeting_score.score(meeting_score.read_rows(rows), meeting_score.read_truth(truth), meeting.mics,
                                  meeting.geometry, TOLERANCE_DEG[meeting.mics])
    if not args.keep:
        os.remove(recording)
    return figures


def summary(results, side, name, higher_is_better):
    """The median, the 10th percentile on the worse side, and the worst."""
    values = sorted((float(figures[side][name]) for _, figures in results if figures[side][name] is not None),
                    reverse=not higher_is_better)
    if not values:
        return None, None, None
    return statistics.median(values), values[math.ceil(0.1 * len(values)) - 1], values[0]


def print_set(title, results):
    print(f"\n{title}: {len(results)} meetings; median / worst 10 % / worst")
    print(f"{'':16s} {'tracker':>22s}   {'raw rows':>22s}")
    for name, digits, higher in FIGURES:
        cells = []
        for side in ("tracker", "raw"):
            cells.append(" / ".join(meeting_score.shown(v, digits) for v in summary(results, side, name, higher)))
        print(f"{name:16s} {cells[0]:>22s}   {cells[1]:>22s}")
    known = [f["tracker"]["ids_distinct"] for _, f in results if f["tracker"]["ids_distinct"] is not None]
    print(f"{'ids distinct':16s} {f'{sum(known)} of {len(known)} meetings':>22s}")


def print_each(results):
    for meeting, figures in results:
        shown = {name: "/".join(meeting_score.shown(figures[side][name], digits) for side in ("raw", "tracker"))
                 for name, digits, _ in FIGURES}
        print(f"  {meeting.name:36s} {meeting.geometry[:4]}{meeting.mics} rt60 {meeting.rt60:.2f} snr {meeting.snr:4.1f}"
              f" talkers {len(meeting.talkers)}{' walk' if any(t.speed for t in meeting.talkers) else ''} | raw/trk "
              + " ".join(f"{name} {value}" for name, value in shown.items())
              + f" ids {meeting_score.shown(figures['tracker']['ids_distinct'])}")


def seed_range(text):
    first, last = text.split("-")
    return range(int(first), int(last) + 1)


def run_all(meetings, args, work):
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = [pool.submit(score_meeting, m, seed, args, work) for seed, m in meetings]
        return [(m, f.result()) for (_, m), f in zip(meetings, futures)]


def bench(args, work):
    real = levelled_voices(args.voices, work)
    synthesised = synthesise_voices(work)
    lengths = {folder: utterance_seconds(folder) for folder in real + synthesised}
    if args.named:
        meetings = [(4000 + i, m) for i, m in enumerate(named_meetings(real, synthesised, lengths))]
        results = run_all(meetings, args, work)
        print_each(results)
        return
    for title, seeds in (("tuning seeds " + args.tuning, seed_range(args.tuning)),
                         ("held-out seeds " + args.held_out, seed_range(args.held_out))):
        results = run_all([(s, draw_meeting(s, real, synthesised, lengths)) for s in seeds], args, work)
        print_set(title, results)
        print_each(results)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("locate")
    parser.add_argument("simulate")
    parser.add_argument("--tuning", default="1-12", metavar="FIRST-LAST", help="the seeds to tune on")
    parser.add_argument("--held-out", default="1001-1012", metavar="FIRST-LAST", help="the seeds never tuned on")
    parser.add_argument("--named", action="store_true", help="the fixed rooms of the aims instead")
    parser.add_argument("--voices", default="../shared/voices", help="a folder of one folder of utterances a speaker")
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--keep", metavar="DIR", help="keep the voices, recordings, truths and rows here")
    args = parser.parse_args()
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    with contextlib.nullcontext(args.keep) if args.keep else tempfile.TemporaryDirectory() as work:
        bench(args, work)


if __name__ == "__main__":
    main()
