#!/usr/bin/env bash
# Whole-file render of 60 s of 48 kHz stereo through auhost and Quarnel, timed beside sox doing a
# comparable job on the same file: a 4th-order low and high band split at 1 kHz, two sox runs.
# Usage: bench/host/auhost_vs_sox.sh [BUILD_DIR]   (default build/release, built with auhost,
# demo_signal and the Quarnel bundle). Prints the best of three timings of each and their ratio.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
source bench/host/common.sh
command -v sox >/dev/null || { echo "bench: sox is not installed (scripts/bootstrap)" >&2; exit 1; }
run_auhost() {
  "$auhost" render "$work/in.wav" "$work/a.wav" "$work/b.wav" --unit aufx Qk7n Vmra --set Mode=L\&H
}
run_sox() {
  sox -V1 "$work/in.wav" "$work/low.wav" lowpass 1000 lowpass 1000
  sox -V1 "$work/in.wav" "$work/high.wav" highpass 1000 highpass 1000
}

t_auhost=$(best run_auhost)
t_sox=$(best run_sox)
printf 'input: 60 s, 48000 Hz, stereo, 32-bit float\n'
printf 'auhost + Quarnel (both buses, all four divisions computed): %.3f s\n' "$t_auhost"
printf 'sox band split (lowpass 1000 x2, highpass 1000 x2, two runs): %.3f s\n' "$t_sox"
printf 'ratio auhost / sox: %.2f\n' "$(awk -v a="$t_auhost" -v s="$t_sox" 'BEGIN { print a / s }')"
