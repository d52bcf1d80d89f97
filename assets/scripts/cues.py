#!/usr/bin/env python3
"""Synthesizes the four music cues as dry 16-bit stereo WAV files in a work folder.

make-cues.sh adds the room (sox reverb) and encodes them to MP3. Standard library only.
The two looping cues are rendered into a circular buffer: a note that rings past the end
of the loop carries on at its start, so the last sample flows into the first one.
"""

import array
import math
import random
import sys
import wave
from pathlib import Path

SR = 44100
TAU = 2 * math.pi


def hz(note):
    """Frequency of a note name such as 'A4', 'F#5' or 'Bb3'."""
    names = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
    step = names[note[0]]
    rest = note[1:]
    if rest[0] == "#":
        step, rest = step + 1, rest[1:]
    elif rest[0] == "b":
        step, rest = step - 1, rest[1:]
    midi = 12 * (int(rest) + 1) + step
    return 440.0 * 2 ** ((midi - 69) / 12)


class Track:
    """A stereo mix buffer; a looping one wraps whatever runs past its end back to the start."""

    def __init__(self, seconds=None, samples=None, loop=False):
        self.n = samples if samples is not None else int(seconds * SR)
        self.l = array.array("d", bytes(8 * self.n))
        self.r = array.array("d", bytes(8 * self.n))
        self.loop = loop

    def add(self, start, sig, gain=1.0, pan=0.0):
        a = (pan + 1) * math.pi / 4
        gl, gr = gain * math.cos(a) * math.sqrt(2), gain * math.sin(a) * math.sqrt(2)
        n, L, R = self.n, self.l, self.r
        j = start % n if self.loop else start
        for v in sig:
            if j >= n:
                if not self.loop:
                    break
                j = 0
            if j >= 0:
                L[j] += v * gl
                R[j] += v * gr
            j += 1

    def write(self, path, peak=0.8):
        top = max(max(map(abs, self.l)), max(map(abs, self.r))) or 1.0
        k = peak / top
        frames = array.array("h")
        for a, b in zip(self.l, self.r):
            frames.append(int(round(max(-1.0, min(1.0, a * k)) * 32767)))
            frames.append(int(round(max(-1.0, min(1.0, b * k)) * 32767)))
        if sys.byteorder == "big":
            frames.byteswap()
        with wave.open(str(path), "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(SR)
            w.writeframes(frames.tobytes())


# ---------------------------------------------------------------- building blocks

def damped(freq, tau, seconds, amp=1.0):
    """A sine that dies away exponentially, by a two-pole resonator (two multiplies a sample)."""
    n = int(seconds * SR)
    w = TAU * freq / SR
    r = math.exp(-1.0 / (tau * SR))
    c1, c2 = 2 * r * math.cos(w), -r * r
    y1, y2 = amp * r * math.sin(w), 0.0
    out = [0.0] * n
    if n > 1:
        out[1] = y1
    for i in range(2, n):
        y = c1 * y1 + c2 * y2
        out[i] = y
        y2, y1 = y1, y
    return out


def mix(*sigs):
    n = max(len(s) for s in sigs)
    out = [0.0] * n
    for s in sigs:
        for i, v in enumerate(s):
            out[i] += v
    return out


def scale(sig, k):
    return [v * k for v in sig]


def fade(sig, attack=0.004, release=0.02):
    """Soft edges so no note starts or stops with a click."""
    n = len(sig)
    a, r = max(1, int(attack * SR)), max(1, int(release * SR))
    out = list(sig)
    for i in range(min(a, n)):
        out[i] *= i / a
    for i in range(min(r, n)):
        out[n - 1 - i] *= i / r
    return out


def noise(rng, n):
    return [rng.uniform(-1, 1) for _ in range(n)]


def lowpass(sig, cutoff):
    k = 1 - math.exp(-TAU * cutoff / SR)
    y = 0.0
    out = [0.0] * len(sig)
    for i, v in enumerate(sig):
        y += k * (v - y)
        out[i] = y
    return out


def highpass(sig, cutoff):
    low = lowpass(sig, cutoff)
    return [v - l for v, l in zip(sig, low)]


def decay_env(sig, tau, attack=0.0015):
    out = [0.0] * len(sig)
    g = math.exp(-1.0 / (tau * SR))
    e = 1.0
    a = max(1, int(attack * SR))
    for i, v in enumerate(sig):
        out[i] = v * e * (i / a if i < a else 1.0)
        e *= g
    return out


def table(harmonics, size=4096):
    t = [0.0] * (size + 1)
    for k, amp in harmonics:
        for i in range(size):
            t[i] += amp * math.sin(TAU * k * i / size)
    top = max(abs(v) for v in t) or 1.0
    t = [v / top for v in t]
    t[size] = t[0]
    return t


def osc(tab, freq, seconds, vibrato=0.0, vib_rate=5.5, vib_delay=0.15):
    size = len(tab) - 1
    n = int(seconds * SR)
    out = [0.0] * n
    ph = 0.0
    inc = freq * size / SR
    for i in range(n):
        if vibrato:
            t = i / SR
            depth = vibrato * min(1.0, max(0.0, (t - vib_delay) / 0.2))
            step = inc * (1 + depth * math.sin(TAU * vib_rate * t))
        else:
            step = inc
        j = int(ph)
        f = ph - j
        out[i] = tab[j] + (tab[j + 1] - tab[j]) * f
        ph += step
        if ph >= size:
            ph -= size
    return out


def adsr(sig, attack, release, sustain_end):
    """Linear attack, hold until sustain_end seconds, then an exponential release."""
    out = [0.0] * len(sig)
    a, s = max(1, int(attack * SR)), int(sustain_end * SR)
    g = math.exp(-1.0 / (release * SR))
    e = 1.0
    for i, v in enumerate(sig):
        if i < a:
            env = i / a
        elif i < s:
            env = 1.0
        else:
            e *= g
            env = e
        out[i] = v * env
    return out


# ---------------------------------------------------------------- instruments

def bell(freq, seconds, tau=0.9):
    parts = [(1.0, 1.0, 1.0), (2.0, 0.42, 0.55), (3.0, 0.2, 0.35), (4.16, 0.14, 0.22), (5.43, 0.08, 0.14)]
    sigs = [damped(freq * k, tau * d, seconds, amp) for k, amp, d in parts if freq * k < 16000]
    return fade(mix(*sigs), 0.001, 0.05)


def pluck(rng, freq, seconds, tau=0.9, bright=0.5):
    """Karplus-Strong string: a burst of noise circulating in a damped delay line."""
    n = int(seconds * SR)
    period = SR / freq
    # Whole samples of delay, half a sample from the two-point average, and the rest from a
    # first-order allpass, which keeps high notes in tune where rounding would not.
    whole = int(period - 0.6)
    frac = period - 0.5 - whole
    c = (1 - frac) / (1 + frac)
    size = whole + 1
    burst = lowpass(noise(rng, size), 1500 + 9000 * bright)
    mean = sum(burst) / size
    loss = math.exp(-period / (tau * SR))
    out = [0.0] * max(n, size)
    for i in range(size):
        out[i] = burst[i] - mean
    x1 = y1 = 0.0
    for i in range(size, n):
        avg = 0.5 * (out[i - whole] + out[i - whole - 1])
        y1 = c * avg + x1 - c * y1
        x1 = avg
        out[i] = loss * y1
    return fade(out[:n], 0.001, 0.04)


FLUTE = None
PAD = None


def flute(rng, freq, seconds, hold):
    global FLUTE
    if FLUTE is None:
        FLUTE = table([(1, 1.0), (2, 0.32), (3, 0.12), (4, 0.05), (5, 0.02)])
    tone = osc(FLUTE, freq, seconds, vibrato=0.006)
    breath = lowpass(noise(rng, len(tone)), 3000)
    sig = [t + 0.06 * b for t, b in zip(tone, breath)]
    return fade(adsr(sig, 0.035, 0.09, hold), 0.002, 0.03)


def pad(freq, seconds, hold):
    global PAD
    if PAD is None:
        PAD = table([(k, 1.0 / k ** 1.3) for k in range(1, 9)])
    a = osc(PAD, freq * 1.0023, seconds)
    b = osc(PAD, freq / 1.0023, seconds)
    sig = lowpass([x + y for x, y in zip(a, b)], 2400)
    return fade(adsr(sig, 0.3, 0.45, hold), 0.002, 0.05)


def snare(rng, vel, tau=0.07):
    n = int(0.35 * SR)
    body = mix(damped(188, 0.045, 0.35, 0.9), damped(335, 0.03, 0.35, 0.5))
    rattle = decay_env(highpass(lowpass(noise(rng, n), 7500), 1400), tau)
    return scale(fade(mix(body, scale(rattle, 1.5)), 0.0008, 0.02), vel)


def kick(vel=1.0):
    n = int(0.45 * SR)
    out = [0.0] * n
    ph = 0.0
    for i in range(n):
        t = i / SR
        f = 46 + 110 * math.exp(-t / 0.035)
        ph += TAU * f / SR
        out[i] = math.sin(ph) * math.exp(-t / 0.16)
    return scale(fade(out, 0.0005, 0.05), vel)


def tom(rng, f0, vel=1.0, tau=0.22):
    n = int(0.6 * SR)
    out = [0.0] * n
    ph = 0.0
    for i in range(n):
        t = i / SR
        ph += TAU * f0 * (1 + 0.35 * math.exp(-t / 0.05)) / SR
        out[i] = math.sin(ph) * math.exp(-t / tau)
    skin = decay_env(lowpass(noise(rng, n), 3000), 0.02)
    return scale(fade(mix(out, scale(skin, 0.25)), 0.0008, 0.05), vel)


def woodblock(vel=1.0, f=980):
    return scale(fade(mix(damped(f, 0.028, 0.15), damped(f * 2.43, 0.012, 0.15, 0.5)), 0.0005, 0.01), vel)


def shaker(rng, vel=1.0):
    n = int(0.09 * SR)
    return scale(decay_env(highpass(noise(rng, n), 5000), 0.018, attack=0.006), vel)


def cymbal(rng, seconds, tau=0.9, vel=1.0):
    n = int(seconds * SR)
    hiss = highpass(highpass(noise(rng, n), 3500), 3500)
    env_slow = math.exp(-1.0 / (tau * SR))
    env_fast = math.exp(-1.0 / (0.06 * SR))
    s, f = 0.7, 0.6
    out = [0.0] * n
    for i in range(n):
        out[i] = hiss[i] * (s + f)
        s *= env_slow
        f *= env_fast
    # Inharmonic partials give the metal its ring.
    ring = mix(*[damped(rng.uniform(2800, 9000), tau * rng.uniform(0.5, 1.0), seconds, 0.05) for _ in range(18)])
    return scale(fade(mix(out, ring), 0.0008, 0.2), vel)


def gong(f0, seconds, tau=1.6, vel=1.0):
    parts = [(1.0, 1.0, 1.0), (1.005, 0.6, 0.95), (1.48, 0.55, 0.8), (2.03, 0.42, 0.7),
             (2.54, 0.3, 0.55), (3.07, 0.22, 0.45), (3.62, 0.15, 0.35), (4.4, 0.1, 0.3)]
    sig = mix(*[damped(f0 * k, tau * d, seconds, a) for k, a, d in parts])
    return scale(fade(sig, 0.012, 0.25), vel)


def brass(freq, seconds, hold):
    """A bright stab: sawtooth partials whose upper ones die first."""
    parts = []
    for k in range(1, 14):
        if freq * k > 9000:
            break
        parts.append(damped(freq * k, 0.9 / (1 + 0.45 * k), seconds, 1.0 / k))
    sig = mix(*parts)
    return fade(adsr(sig, 0.012, 0.25, hold), 0.001, 0.08)


# ---------------------------------------------------------------- the cues

def startup(path):
    """Bright rising arpeggio that lands on a shimmering major chord."""
    rng = random.Random(1)
    t = Track(2.6)
    notes = ["C5", "D5", "E5", "G5", "A5", "C6", "D6", "E6"]
    step = 0.085
    for i, n in enumerate(notes):
        start = int(i * step * SR)
        pan = -0.5 + i / (len(notes) - 1)
        t.add(start, bell(hz(n), 1.4, tau=0.5), 0.55, pan)
        t.add(start, pluck(rng, hz(n) / 2, 0.8, tau=0.4, bright=0.7), 0.25, -pan)
    land = int(len(notes) * step * SR)
    for n, pan in (("C5", -0.4), ("E5", 0.4), ("G5", -0.2), ("C6", 0.2), ("E6", 0.0)):
        t.add(land, bell(hz(n), 1.9, tau=0.8), 0.42, pan)
        t.add(land, pad(hz(n), 1.9, 0.5), 0.18, pan)
    t.add(land, pluck(rng, hz("C3"), 1.9, tau=0.8, bright=0.3), 0.6)
    t.add(land, cymbal(rng, 1.9, tau=0.7), 0.22, 0.3)
    # A quick shaker swell leads into the landing.
    for i in range(8):
        t.add(int((i * step * 0.5 + step * 3.5) * SR), shaker(rng, 0.2 + 0.1 * i), 0.35, 0.5)
    t.write(path)


ROLL_BEAT = 21600            # 122.5 beats a minute; eight beats are 150 MP3 frames exactly
ROLL_BEATS = 8


def rolling(path):
    """Two bars of drum roll over a galloping pulse, loopable: the seam sits in a short breath
    before the downbeat, so even a player that pads the loop with a little silence keeps time."""
    rng = random.Random(2)
    L = ROLL_BEAT * ROLL_BEATS
    t = Track(samples=L, loop=True)
    shift = -ROLL_BEAT // 8          # the buffer starts half a sixteenth before the downbeat
    stroke = ROLL_BEAT // 6
    for k in range(ROLL_BEATS * 6):
        beat, sub = divmod(k, 6)
        if beat == ROLL_BEATS - 1 and sub >= 4:
            continue                 # the breath before the bar comes round again
        phase = (beat % 4 + sub / 6) / 4
        vel = 0.28 + 0.3 * phase + (0.35 if sub == 0 else 0.0) + rng.uniform(-0.05, 0.05)
        pan = rng.uniform(-0.15, 0.15)
        t.add(k * stroke - shift, snare(rng, vel, 0.05 if sub else 0.09), 0.55, pan)
    for beat in range(ROLL_BEATS):
        at = beat * ROLL_BEAT - shift
        if beat % 4 == 0:
            t.add(at, kick(1.0), 0.9)
        t.add(at, tom(rng, 82 if beat % 2 == 0 else 98, 0.8), 0.55, -0.25)
        if beat < ROLL_BEATS - 1:
            t.add(at + ROLL_BEAT * 3 // 4, tom(rng, 124, 0.55, tau=0.15), 0.45, 0.3)
        t.add(at + ROLL_BEAT // 2, woodblock(0.5, 1150 if beat % 2 else 980), 0.3, 0.45)
    t.write(path, peak=0.8)


def stop(path):
    """The draw stops: a crash, a gong and one short major chord."""
    rng = random.Random(3)
    t = Track(2.3)
    t.add(0, kick(1.0), 0.7)
    t.add(0, tom(rng, 70, 1.0, tau=0.4), 0.5)
    t.add(0, cymbal(rng, 2.3, tau=1.05), 1.0, 0.25)
    t.add(0, gong(hz("G2"), 2.3, tau=1.5), 0.45, -0.2)
    for n, pan in (("C3", 0.0), ("G3", -0.3), ("C4", 0.3), ("E4", -0.15), ("G4", 0.15), ("C5", 0.0)):
        t.add(int(0.01 * SR), brass(hz(n), 1.8, 0.35), 0.42, pan)
    t.write(path)


THEME_BEAT = 20160           # about 131 beats a minute
# Eight bars of D major pentatonic: (note, beats); a phrase, its answer, a turn, and a close
# that leads back to the start.
MELODY = [
    ("D5", .5), ("E5", .5), ("F#5", 1), ("A5", .5), ("F#5", .5), ("E5", .5), ("D5", .5),
    ("E5", .5), ("F#5", .5), ("A5", .5), ("B5", .5), ("A5", 2),
    ("B5", .5), ("A5", .5), ("B5", .5), ("D6", .5), ("A5", 1), ("F#5", .5), ("A5", .5),
    ("E5", .5), ("F#5", .5), ("E5", .5), ("D5", .5), ("D5", 2),
    ("F#5", .5), ("A5", .5), ("B5", 1), ("B5", .5), ("D6", .5), ("B5", .5), ("A5", .5),
    ("F#5", 1), ("E5", .5), ("F#5", .5), ("A5", 2),
    ("B5", .5), ("A5", .5), ("F#5", .5), ("E5", .5), ("D5", 1), ("E5", .5), ("F#5", .5),
    ("E5", 1.5), ("D5", .5), ("E5", 1), ("A4", .5), ("B4", .5),
]
CHORDS = [("D3", ["D4", "F#4", "A4"]), ("A2", ["C#4", "E4", "A4"]), ("G2", ["D4", "G4", "B4"]),
          ("D3", ["D4", "F#4", "A4"]), ("B2", ["D4", "F#4", "B4"]), ("G2", ["D4", "G4", "B4"]),
          ("E3", ["E4", "G4", "B4"]), ("A2", ["C#4", "E4", "A4"])]


def theme(path):
    """The results theme, looping under the scrolling list of winners."""
    rng = random.Random(4)
    beat = THEME_BEAT
    bars = len(CHORDS)
    t = Track(samples=beat * 4 * bars, loop=True)
    pos = 0.0
    for note, dur in MELODY:
        at = int(pos * beat)
        f = hz(note)
        secs = dur * beat / SR
        t.add(at, flute(rng, f, secs + 0.25, secs * 0.92), 0.42, 0.1)
        t.add(at, pluck(rng, f, min(1.6, secs + 0.8), tau=0.5, bright=0.65), 0.32, -0.15)
        pos += dur
    assert abs(pos - 4 * bars) < 1e-9, pos
    for bar, (root, chord) in enumerate(CHORDS):
        b0 = bar * 4 * beat
        # Bass on one and three with a push on the "and" of two.
        for off, vel in ((0, 1.0), (1.5, 0.6), (2, 0.85)):
            t.add(b0 + int(off * beat), pluck(rng, hz(root), 1.0, tau=0.35, bright=0.25), 0.55 * vel)
        for n in chord:
            t.add(b0, pad(hz(n), 4 * beat / SR + 0.6, 4 * beat / SR - 0.05), 0.07, 0)
        # Zither-like broken chords in eighths, up and back down.
        up = [c[:-1] + str(int(c[-1]) + 1) for c in chord]
        order = [chord[0], chord[1], chord[2], up[0], up[1], up[0], chord[2], chord[1]]
        for i, n in enumerate(order):
            t.add(b0 + i * beat // 2, pluck(rng, hz(n), 0.9, tau=0.3, bright=0.45), 0.16, 0.55 if i % 2 else 0.35)
        # Light percussion: small drum, woodblock, shaker, a soft cymbal at the phrase starts.
        for bt in range(4):
            at = b0 + bt * beat
            if bt in (0, 2):
                t.add(at, tom(rng, 150, 0.6, tau=0.12), 0.35, -0.2)
            else:
                t.add(at, woodblock(0.45), 0.2, 0.4)
            for half in (0, 1):
                t.add(at + half * beat // 2, shaker(rng, 0.5 if half else 0.3), 0.18, 0.6)
        if bar % 4 == 0:
            t.add(b0, cymbal(rng, 2.0, tau=0.6), 0.12, -0.4)
    t.write(path, peak=0.8)


CUES = {"startup": startup, "rolling": rolling, "stop": stop, "theme": theme}


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    names = sys.argv[2:] or list(CUES)
    for name in names:
        CUES[name](out / f"{name}.wav")


if __name__ == "__main__":
    main()
