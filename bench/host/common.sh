# Shared by the auhost benchmarks (sourced): finds the built auhost, demo_signal and Quarnel bundle under
# $build, points discovery at the bundle, makes a scratch folder $work with 60 s of demo signal as in.wav,
# and gives best(), the best wall-clock time in seconds of three runs of a command.
# Set before sourcing: build, and auhost if not "$build/host/auhost".
auhost=${auhost:-$build/host/auhost}
demo="$build/host/demo_signal"
bundle=$(find "$build" -name Quarnel.component -type d -print -quit)
for f in "$auhost" "$demo"; do
  [ -x "$f" ] || { echo "bench: $f is not built" >&2; exit 1; }
done
[ -n "$bundle" ] || { echo "bench: Quarnel.component is not built under $build" >&2; exit 1; }
export AU_COMPONENT_PATH
AU_COMPONENT_PATH=$(dirname "$bundle")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$demo" "$work/in.wav" 60

now() { date +%s.%N; }
best() {
  local best_t=
  for _ in 1 2 3; do
    local t0 t1 t
    t0=$(now)
    "$@"
    t1=$(now)
    t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
    if [ -z "$best_t" ] || awk -v t="$t" -v b="$best_t" 'BEGIN { exit !(t < b) }'; then best_t=$t; fi
  done
  echo "$best_t"
}
