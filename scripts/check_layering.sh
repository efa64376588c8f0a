#!/usr/bin/env bash
# Layering check.
# - The numerics, grid and file libraries (the lower libraries) include no header of a process
#   module or of main/, and no module outside main/ includes a header of main/ (the run frame is
#   on top: it calls the modules, none calls up into it).
# - The lower libraries read no model view (g_view, view_iwet, flow_faces, solve_controls): what
#   they need of the process modules' state comes as arguments.
# - A lower library declares no process-wide variable for its callers (an `extern` variable)
#   beyond the module records and registries listed in records below: a caller hands a lower
#   library its values as arguments or in a struct it owns, never by setting a variable.
# Prints every offending line and exits 1; exits 0 when the tree is clean.
# Usage: scripts/check_layering.sh [source root, default: the repository's src/]
set -u

src=${1:-$(cd "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)/src}
lower="utilities modeldata io geospatial interpolation derivatives schemes solvers"
upper="flow|boundaries|sediment|salinity|temperature|meteorological|friction|steering|waves|hotstart|output|statistics|structures|dredge|nesting|explicit|roller|quasi3d|main"

# The process-wide variables of the lower libraries: each module's record and the registries the
# process modules fill at start-up.
records="g_run g_diag g_watch g_diagvar g_cf g_geo g_bndstrings g_interp g_der g_solv g_csr g_solv_iterations"

status=0
for dir in "$src"/*/; do
  mod=$(basename "$dir")
  [ "$mod" = main ] && continue
  while IFS= read -r hit; do
    echo "$hit  <- $mod/ includes a header of the run frame (main/)"
    status=1
  done < <(grep -nHE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]main/" "$dir"*.cpp "$dir"*.h 2>/dev/null)
done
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
    echo "$hit  <- $lib/ reads the model view: take the value as an argument"
    status=1
  done < <(grep -nHwE "g_view|view_iwet|flow_faces|solve_controls" "$src/$lib"/*.cpp "$src/$lib"/*.h 2>/dev/null)
  while IFS= read -r hit; do
    name=$(sed -E 's/^[^:]*:[0-9]+:[[:space:]]*extern[[:space:]]+//; s/\[.*//; s/[[:space:]]*(=.*)?;.*$//; s/.*[[:space:]*&]//' <<<"$hit")
    case " $(echo $records) " in
      *" $name "*) continue ;;
    esac
    echo "$hit  <- $lib/ declares a process-wide variable: take the value as an argument"
    status=1
  done < <(grep -nHE "^[[:space:]]*extern[[:space:]]" "$src/$lib"/*.cpp "$src/$lib"/*.h 2>/dev/null |
             grep -vE "extern[[:space:]]+\"C\"|\(")
done
[ $status -eq 0 ] && echo "check_layering: no include goes up, the lower libraries read no model view and declare no process-wide variable beyond their records"
exit $status
