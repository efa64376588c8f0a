#!/usr/bin/env bash
# The one-time cost of the flow-to-wave and wave-to-flow weights: a study run for a short time
# with its weight files removed (they are computed) and again with them kept (they are read), at
# 1 and 8 threads in one run; prints the user CPU seconds of each and their difference.
# Usage: bench/wave_weights_setup.sh path/to/tqr2d path/to/study-folder card-file [hours] [core list]
#   The study folder is copied to a temporary folder first; hours defaults to 0.2, cores to 2.
set -eu
exe=$(readlink -f "$1"); src=$2; card=$3; hours=${4:-0.2}; cores=${5:-2}
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cp -r "$src"/. "$work"/
cd "$work"
sed -i "s/^SIMULATION_DURATION .*/SIMULATION_DURATION $hours 'hrs'/" "$card"
cpu() { /usr/bin/time -f "%U" taskset -c "$cores" "$exe" "$card" --non-interactive 2>&1 >/dev/null | tail -1; }
for threads in 1 8; do
  sed -i "s/^NUM_THREADS .*/NUM_THREADS $threads/" "$card"
  rm -f Intpcoef_flwav.bin Intpcoef_wavfl.bin
  built=$(cpu)
  read_=$(cpu)
  echo "threads $threads: weights computed $built s, read $read_ s, difference $(echo "$built - $read_" | bc) s (user CPU)"
done
