#!/usr/bin/env bash
# Layering check: the numerics, grid and file libraries include no header of a process module,
# and read the model view (g_view and its helpers view_iwet, flow_faces, solve_controls) only in
# the files listed in view_readers below, which still take those values from it rather than as
# arguments: a read in any other file of a lower library fails the check, so the list only
# shrinks. Prints every offending line and exits 1; exits 0 when the lower libraries are clean.
# Usage: scripts/check_layering.sh [source root, default: the repository's src/]
set -u

src=${1:-$(cd "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)/src}
lower="utilities modeldata io geospatial interpolation derivatives schemes solvers"
upper="flow|boundaries|sediment|salinity|temperature|meteorological|friction|steering|waves|hotstart|output|statistics|structures|dredge|nesting|explicit|roller|quasi3d|main"

# Lower-library files that still read the model view (relative to the source root).
view_readers="utilities/model_view.h utilities/model_view.cpp
  io/ascii_solutions.cpp io/text_datasets.cpp io/tools.cpp io/tools_common.cpp io/tools_maxwse.cpp
  io/tools_multi.cpp io/voqa_datasets.cpp
  geospatial/grid_mapping.cpp interpolation/cell2node.cpp"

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
  while IFS= read -r hit; do
    file=${hit%%:*}
    case " $(echo $view_readers) " in
      *" ${file#"$src"/} "*) continue ;;
    esac
    echo "$hit  <- $lib/ reads the model view: take the value as an argument"
    status=1
  done < <(grep -nHwE "g_view|view_iwet|flow_faces|solve_controls" "$src/$lib"/*.cpp "$src/$lib"/*.h 2>/dev/null)
done
[ $status -eq 0 ] && echo "check_layering: the lower libraries include no process-module header and read the model view only where listed"
exit $status
