#!/usr/bin/env bash
# Runs the bundled examples: copies examples/basic, examples/inlet, examples/estuary and
# examples/mesh (flow runs; the estuary's and the mesh bay's plot scripts then draw PNG files of
# their outputs), examples/beach (a wave run), examples/coupled (flow and wave model coupled) and
# examples/nested (a parent flow run, then a child run forced by its stored solution) each into a
# fresh folder under ./out/, runs the given tqr2d program there without pauses, one input after
# the other, and exits with the first failing status (0 when all ran). Names after the program
# pick examples. The last line names the pictures drawn.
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

# The plot scripts need numpy, h5py and matplotlib: the first python3 on the PATH when it has them,
# else Debian's own (where install-deps.sh puts them), else the first one, whose script then says
# what is missing.
plot_python() {
  local py
  for py in "$(command -v python3)" /usr/bin/python3; do
    if [ -n "$py" ] && [ -x "$py" ] && "$py" -c 'import numpy, h5py, matplotlib' 2> /dev/null; then
      echo "$py"
      return
    fi
  done
  command -v python3
}
python=

mkdir -p out || exit 1
status=0
pictures=()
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
  # Maps and time series: a script without matplotlib says so and draws nothing.
  if [ "$rc" -eq 0 ] && [ -f "$dest/plot_${name}.py" ]; then
    [ -n "$python" ] || python=$(plot_python)
    if [ -n "$python" ]; then
      (cd "$dest" && "$python" "plot_${name}.py")
      for png in "$dest"/*.png; do
        if [ -f "$png" ]; then pictures+=("$png"); fi
      done
    fi
  fi
  echo "Output of the $name example: $dest"
  if [ "$status" -eq 0 ]; then status=$rc; fi
done
if [ ${#pictures[@]} -gt 0 ]; then
  echo "Pictures drawn: ${pictures[*]}"
elif [ -n "$python" ]; then
  echo "No pictures drawn: $python lacks numpy, h5py or matplotlib (scripts/install-deps.sh installs them)"
fi
exit "$status"
