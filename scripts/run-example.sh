#!/usr/bin/env bash
# Runs the bundled examples: copies examples/basic, examples/inlet, examples/estuary and
# examples/mesh (flow runs; the estuary's plot script then runs on its outputs when Python can
# draw), examples/beach
# (a wave run), examples/coupled (flow and wave model coupled) and examples/nested (a parent flow
# run, then a child run forced by its stored solution) each into a fresh folder under ./out/, runs
# the given tqr2d program there without pauses, one input after the other, and exits with the
# first failing status (0 when all ran). Names after the program pick examples.
#
# Usage: scripts/run-example.sh path/to/tqr2d [example ...]
set -u

if [ $# -lt 1 ]; then
  echo "Usage: $0 path/to/tqr2d" >&2
  exit 2
fi
if [ ! -x "$1" ] || [ -d "$1" ]; then
  echo "Not an executable program: $1" >&2
  exit 2
fi
exe=$(cd "$(dirname -- "$1")" && pwd)/$(basename -- "$1")
shift
only=" $* "
root=$(cd "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)

mkdir -p out || exit 1
status=0
# example name, input files in the order they run (a later one may need an earlier one's output)
for run in "basic basic.tqcards" "inlet inlet.tqcards" "estuary estuary.tqcards" "mesh bay.tqcards" "beach beach.sim" \
           "coupled coupled.tqcards" "nested parent.tqcards child.tqcards"; do
  set -- $run
  name=$1
  shift
  if [ "$only" != "  " ] && [[ "$only" != *" $name "* ]]; then continue; fi
  dest=$(mktemp -d "$PWD/out/$name-XXXXXX") || exit 1
  cp -R -- "$root/examples/$name/." "$dest/" || exit 1
  rc=0
  for input in "$@"; do
    (cd "$dest" && "$exe" "$input" --non-interactive)
    rc=$?
    if [ "$rc" -ne 0 ]; then break; fi
  done
  # The estuary's maps and time series: the script says so and draws nothing without matplotlib.
  if [ "$rc" -eq 0 ] && [ -f "$dest/plot_${name}.py" ] && command -v python3 > /dev/null; then
    (cd "$dest" && python3 "plot_${name}.py")
  fi
  echo "Output of the $name example: $dest"
  if [ "$status" -eq 0 ]; then status=$rc; fi
done
exit "$status"
