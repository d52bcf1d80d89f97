#!/usr/bin/env bash
# Synthesizes the four music cues and encodes them into assets/Data/抽奖音乐/.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
music=$here/../Data/抽奖音乐
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$music"
python3 "$here/cues.py" "$work"

# -D: no dither, so a rerun gives the same samples.
# Each cue is brought to its own peak level: the results theme plays under people talking and
# sits lower than the short cues, whose peaks are a single hit.
one_shot() { # name, reverberance, peak dB, output
    sox -D "$work/$1.wav" "$work/$1.wet.wav" reverb "$2" 50 70 100 0 0 gain -n "$3" fade 0 -0 0.25
    encode "$work/$1.wet.wav" "$4"
}

# A loop gets its room from three copies in a row, keeping the middle one: the echo of the loop's
# end is then already sounding at its start, just as it will when the player goes round.
loop() { # name, reverberance, peak dB, output
    local n
    n=$(soxi -s "$work/$1.wav")
    sox -D "$work/$1.wav" "$work/$1.wav" "$work/$1.wav" "$work/$1.3.wav" reverb "$2" 50 70 100 0 0
    sox -D "$work/$1.3.wav" "$work/$1.wet.wav" trim "${n}s" "${n}s" gain -n "$3"
    encode "$work/$1.wet.wav" "$4"
}

# LAME records its encoder delay and padding in the Info tag; gapless decoders trim them, so the
# loops come back sample-exact. No ID3 tag: the file starts straight on an MPEG frame.
encode() { # wav, mp3
    lame --quiet --noreplaygain -q 2 -b 112 --cbr "$1" "$2"
}

one_shot startup 40 -1.5 "$music/运行程序.mp3"
loop rolling 20 -2 "$music/抽奖进行中.mp3"
one_shot stop 55 -1 "$music/抽奖停止.mp3"
loop theme 45 -6 "$music/展示中奖名单.mp3"
