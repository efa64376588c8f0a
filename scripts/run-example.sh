#!/usr/bin/env bash
# Runs the bundled examples: copies examples/basic and examples/inlet (flow runs) and
# examples/beach (a wave run) each into a fresh folder under ./out/, runs the given tqr2d program
# there without pauses, and exits with the first failing status (0 when all ran).
#
# Usage: scripts/run-example.sh path/to/tqr2d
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
root=$(cd "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)

mkdir -p out || exit 1
status=0
# example name, input file
for run in "basic basic.tqcards" "inlet inlet.tqcards" "beach beach.sim"; do
  set -- $run
  dest=$(mktemp -d "$PWD/out/$1-XXXXXX") || exit 1
  cp -R -- "$root/examples/$1/." "$dest/" || exit 1
  (cd "$dest" && "$exe" "$2" --non-interactive)
  rc=$?
  echo "Output of the $1 example: $dest"
  if [ "$status" -eq 0 ]; then status=$rc; fi
done
exit "$status"
