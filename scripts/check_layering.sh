#!/usr/bin/env bash
# Layering check: the numerics, grid and file libraries include no header of a process module.
# Prints every offending "file:line: include" and exits 1; exits 0 when the lower libraries are
# clean. Usage: scripts/check_layering.sh [source root, default: the repository's src/]
set -u

src=${1:-$(cd "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)/src}
lower="utilities modeldata io geospatial interpolation derivatives schemes solvers"
upper="flow|boundaries|sediment|salinity|temperature|meteorological|friction|steering|waves|hotstart|output|statistics|structures|dredge|nesting|explicit|roller|quasi3d|main"

status=0
for lib in $lower; do
  if [ ! -d "$src/$lib" ]; then
    echo "check_layering: no folder $src/$lib" >&2
    exit 2
  fi
  while IFS= read -r hit; do
    echo "$hit  <- $lib/ includes a process-module header"
    status=1
  done < <(grep -nHE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($upper)/" \
             "$src/$lib"/*.cpp "$src/$lib"/*.h 2>/dev/null)
done
[ $status -eq 0 ] && echo "check_layering: the lower libraries include no process-module header"
exit $status
