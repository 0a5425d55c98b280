#!/usr/bin/env bash
# auhost's whole-file render of 60 s of 48 kHz stereo through Quarnel (both buses) at render block sizes
# of 1, 64, 512 and 4096 frames: the files are read and written in large chunks whatever the block, so
# the small blocks cost only the unit's own per-call work. Checks that every block size gives the same
# bytes. Usage: bench/host/block_sizes.sh [BUILD_DIR] [AUHOST]   (default build/release and its auhost).
# Prints the best of three wall-clock timings of each and its ratio to --block 512.
#
# Figures on the development machine (15 cores, ext4; each run flushes its two outputs to disk):
#   block      auhost reading and writing per block     in chunks of 65536 frames
#   1          12.38 s  (69.2 x)                        1.43 s  (7.75 x)
#   64          0.367 s  (2.05 x)                       0.197 s (1.07 x)
#   512         0.179 s  (1.00 x)                       0.185 s (1.00 x)
#   4096        0.158 s  (0.88 x)                       0.192 s (1.04 x)
# What is left at --block 1 is the unit's own cost per render call (the floating-point environment saved
# and set for every block, the framework's per-call work): through the test gain unit instead, whose calls
# cost next to nothing, --block 1 takes 101 ms and --block 512 32 ms for the same 60 s.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
auhost=${2:-$build/host/auhost}
source bench/host/common.sh
render() { # render BLOCK
  "$auhost" render "$work/in.wav" "$work/a$1.wav" "$work/b$1.wav" --unit aufx Qk7n Vmra --block "$1"
}

declare -A t
for block in 512 1 64 4096; do
  t[$block]=$(best render "$block")
done
printf 'input: 60 s, 48000 Hz, stereo, 32-bit float; Quarnel, both buses\n'
for block in 1 64 512 4096; do
  cmp -s "$work/a$block.wav" "$work/a512.wav" && cmp -s "$work/b$block.wav" "$work/b512.wav" ||
    { echo "bench: --block $block gives other bytes than --block 512" >&2; exit 1; }
  printf -- '--block %-5s %7.3f s  (%.2f x --block 512)\n' "$block" "${t[$block]}" \
    "$(awk -v a="${t[$block]}" -v b="${t[512]}" 'BEGIN { print a / b }')"
done
