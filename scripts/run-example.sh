#!/usr/bin/env bash
# Runs the bundled basic example: copies examples/basic into a fresh folder under ./out/, runs
# the given tqr2d program there without pauses, and exits with the program's status.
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
dest=$(mktemp -d "$PWD/out/basic-XXXXXX") || exit 1
cp -R -- "$root/examples/basic/." "$dest/" || exit 1

(cd "$dest" && "$exe" basic.tqcards --non-interactive)
status=$?

echo "Output of the basic example: $dest"
exit "$status"
