#!/bin/sh
# Plays the game for a while under a virtual X server with SDL's disk audio
# driver and checks that what it writes is not silent: the music starts with
# the game. Needs a built tree (build/meridane and build/game) and Xvfb.
#   tests/sound/music-heard.sh [build directory] [seconds to run]
set -eu
build=${1:-build}
seconds=${2:-28}
command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -a "$build/game" "$work/game"
rm -rf "$work/game/Meridane.ini" "$work/game/dump"
printf '[Application]\r\nShowSettingsDialog=0\r\n' >"$work/game/Meridane.ini"
program=$(cd "$build" && pwd)/meridane
(cd "$work/game" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" \
    timeout -s TERM "$seconds" xvfb-run -a -s "-screen 0 1024x768x24" "$program" >"$work/out.txt" 2>&1) || true
[ -s "$work/out.raw" ] || { echo "no sound was written" >&2; tail -20 "$work/out.txt" >&2; exit 1; }
python3 - "$work/out.raw" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
frames = len(data) // 4
second = 44100
peaks = []
for start in range(0, min(frames, 20 * second), second):
    chunk = struct.unpack("<%dh" % (2 * min(second, frames - start)), data[4 * start : 4 * min(frames, start + second)])
    peaks.append(max(abs(v) for v in chunk) if chunk else 0)
print("loudest sample of each second:", peaks)
# The first seconds are the start-up; from the game's start on, music sounds all through.
first = next((i for i, p in enumerate(peaks) if p > 500), None)
if first is None or len(peaks) < 20 or first > 8 or min(peaks[first:]) < 500:
    sys.exit("the game's output is silent where music should play")
print("music from second %d on" % first)
PY
