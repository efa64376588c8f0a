#!/usr/bin/env bash
# Layering check.
# - The numerics, grid and file libraries (the lower libraries) include no header of a process
#   module or of main/, and no module outside main/ includes a header of main/ (the run frame is
#   on top: it calls the modules, none calls up into it). An include counts however its path is
#   spelled: "flow/flow.h", "../flow/flow.h" and "./../main/registry.h" alike.
# - The lower libraries read no model view (g_view, view_iwet, flow_faces, solve_controls): what
#   they need of the process modules' state comes as arguments.
# - A lower library declares no process-wide variable for its callers (an `extern` variable)
#   beyond the module records and registries listed in records below: a caller hands a lower
#   library its values as arguments or in a struct it owns, never by setting a variable.
# - A lower library names no process module's record type (FLOW_DEF, SED_DEF, ...), not even
#   through a forward declaration, and declares no function that only a process module defines
#   (an accessor declared below and defined above hands the lower library a process module's
#   state just as an include would).
# Prints every offending line and exits 1; exits 0 when the tree is clean.
# Usage: scripts/check_layering.sh [source root, default: the repository's src/]
set -u

src=${1:-$(cd "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)/src}
lower="utilities modeldata io geospatial interpolation derivatives schemes solvers"
# An include path: any run of "./" and "../" before the module folder.
rel='[\"<]((\.{1,2}|src)/)*'
upper="flow|boundaries|sediment|salinity|temperature|meteorological|friction|steering|waves|hotstart|output|statistics|structures|dredge|nesting|explicit|roller|quasi3d|main"

# The process-wide variables of the lower libraries: each module's record and the registries the
# process modules fill at start-up.
records="g_run g_diag g_watch g_diagvar g_cf g_geo g_bndstrings g_interp g_der g_solv g_csr"

status=0
for dir in "$src"/*/; do
  mod=$(basename "$dir")
  [ "$mod" = main ] && continue
  while IFS= read -r hit; do
    echo "$hit  <- $mod/ includes a header of the run frame (main/)"
    status=1
  done < <(grep -nHE "^[[:space:]]*#[[:space:]]*include[[:space:]]*${rel}main/" "$dir"*.cpp "$dir"*.h 2>/dev/null)
done
for lib in $lower; do
  if [ ! -d "$src/$lib" ]; then
    echo "check_layering: no folder $src/$lib" >&2
    exit 2
  fi
  while IFS= read -r hit; do
    echo "$hit  <- $lib/ includes a process-module header"
    status=1
  done < <(grep -nHE "^[[:space:]]*#[[:space:]]*include[[:space:]]*${rel}($upper)/" \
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

# The process modules' folders, the types their headers define and the functions their sources
# define (a definition starts in the first column: a return type, the name, its argument list).
lowre="^($(tr ' ' '|' <<<"$lower"))\$"
uppers=$(for dir in "$src"/*/; do basename "$dir"; done | grep -vE "$lowre")
uphdr=() upsrc=() lowhdr=() lowall=()
for mod in $uppers; do
  for f in "$src/$mod"/*.h; do [ -e "$f" ] && uphdr+=("$f"); done
  for f in "$src/$mod"/*.cpp; do [ -e "$f" ] && upsrc+=("$f"); done
done
for lib in $lower; do
  for f in "$src/$lib"/*.h; do [ -e "$f" ] && lowhdr+=("$f") && lowall+=("$f"); done
  for f in "$src/$lib"/*.cpp; do [ -e "$f" ] && lowall+=("$f"); done
done
fn='^[A-Za-z_][A-Za-z_0-9:<>,*& ]*[*& ]([A-Za-z_][A-Za-z_0-9]*::)*[A-Za-z_][A-Za-z_0-9]*\('
if [ ${#uphdr[@]} -gt 0 ] && [ ${#lowall[@]} -gt 0 ]; then
  types=$(grep -hoE '^(struct|class)[[:space:]]+[A-Za-z_][A-Za-z_0-9]*[[:space:]]*(final[[:space:]]*)?[{:]' \
            "${uphdr[@]}" | awk '{print $2}' | sed 's/[{:]$//' | awk 'length($0) >= 4' | sort -u |
          paste -sd'|')
  if [ -n "$types" ]; then
    while IFS= read -r hit; do
      echo "$hit  <- a lower library names a process module's record type: take its values as arguments"
      status=1
    done < <(grep -nHwE "$types" "${lowall[@]}" | grep -vE '^[^:]*:[0-9]+:[[:space:]]*//')
  fi
fi
if [ ${#upsrc[@]} -gt 0 ] && [ ${#lowhdr[@]} -gt 0 ]; then
  defname() { grep -hE "$fn" "$@" 2>/dev/null | grep -vE ';[[:space:]]*$' | sed -E 's/\(.*//; s/.*[ *&:]//' | sort -u; }
  upfns=$(defname "${upsrc[@]}")
  lowfns=$(defname "${lowall[@]}")
  accessors=$(comm -23 <(comm -12 <(grep -hE "$fn" "${lowhdr[@]}" | grep -E ';[[:space:]]*$' |
                                      sed -E 's/\(.*//; s/.*[ *&:]//' | sort -u) <(echo "$upfns")) \
                       <(echo "$lowfns") | paste -sd'|')
  if [ -n "$accessors" ]; then
    while IFS= read -r hit; do
      echo "$hit  <- declared in a lower library, defined only in a process module: an accessor to its state"
      status=1
    done < <(grep -nHE "$fn" "${lowhdr[@]}" | grep -E "[ *&:]($accessors)\(")
  fi
fi
[ $status -eq 0 ] && echo "check_layering: no include goes up, the lower libraries read no model view, name no process module's record or accessor and declare no process-wide variable beyond their records"
exit $status
