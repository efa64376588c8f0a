#!/usr/bin/env bash
# Time-loop cost a step of the square seiche (bench/seiche_case.sh: 100 m cells, 10 m deep, the
# three-level scheme, VELOCITY_RELAXATION 1) on 1, 2, 4 and 8 threads in one run.
#
# For each thread count the program runs twice, with -a and with -z steps (defaults 5 and 25);
# the loop's cost a step is the difference of the two wall times (and of the two CPU times) over
# the difference of the steps, so start-up and the end of the run drop out. Each run reports the
# outer iterations a step and, per pressure-correction solve, the Krylov steps
# (TQR2D_SOLVER_STATS). The levels of the west-end cell are compared with the one-thread run's:
# "same" when every written value is the same. With -p hypre the pressure correction runs on
# hypre's multigrid instead (TQR2D_PRESSURE_AMG=hypre), for comparison. The runs keep the thread
# team they ask for (TQR2D_FIXED_TEAM: the program otherwise shrinks its team to the processors
# other programs leave free). Not part of `make test`.
#
#   bench/thread_scaling.sh [-b build-dir] [-s side] [-d dt] [-a steps] [-z steps]
#                           [-t "1 2 4 8"] [-r repeats] [-p own|hypre] [-c cpu-list]
#
# -c pins every run to the given CPUs (taskset), e.g. -c 0-7. The load average at the start and
# end of each run is printed: on a shared machine compare rows taken at a similar load.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/seiche_case.sh
. "$root/bench/seiche_case.sh"
build=$root/build
side=1000
dt=360
s1=5
s2=25
threads="1 2 4 8"
repeats=1
amg=own
cpus=""
while getopts "b:s:d:a:z:t:r:p:c:" o; do
  case $o in
    b) build=$OPTARG ;;
    s) side=$OPTARG ;;
    d) dt=$OPTARG ;;
    a) s1=$OPTARG ;;
    z) s2=$OPTARG ;;
    t) threads=$OPTARG ;;
    r) repeats=$OPTARG ;;
    p) amg=$OPTARG ;;
    c) cpus=$OPTARG ;;
    *) sed -n 2,17p "$0"; exit 2 ;;
  esac
done
for v in "$side" "$s1" "$s2" "$repeats"; do
  case $v in "" | *[!0-9]*) echo "-s, -a, -z and -r take whole numbers" >&2; exit 2 ;; esac
done
[ "$s2" -gt "$s1" ] || { echo "-z must exceed -a" >&2; exit 2; }
case $amg in own | hypre) ;; *) echo "-p takes own or hypre" >&2; exit 2 ;; esac
[ -d "$build" ] && build=$(cd "$build" && pwd)
exe=$build/tqr2d
[ -x "$exe" ] || { echo "no program at $exe" >&2; exit 2; }
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")

work=$(mktemp -d "${TMPDIR:-/tmp}/tqr-scaling-XXXXXX")
trap 'rm -rf "$work"' EXIT
load() { cut -d' ' -f1 /proc/loadavg; }

# run dir steps threads -> "wall cpu iterations krylov-per-pressure-solve"
run() {
  local d=$1 steps=$2 t=$3
  rm -rf "$d"
  seiche_case "$d" "$side" "$dt" "$steps" "$t" THREE-LEVEL 1
  (cd "$d" && TQR2D_FIXED_TEAM=1 TQR2D_SOLVER_STATS=1 TQR2D_PRESSURE_AMG=$amg "${pin[@]}" /usr/bin/time -f "TIME %e %U %S" \
    "$exe" basin.tqcards >run.log 2>err.log)
  python3 - "$d" <<'PY'
import re, sys
d = sys.argv[1]
err = open(d + "/err.log").read()
w, u, s = map(float, re.search(r"TIME (\S+) (\S+) (\S+)", err).groups())
m = re.search(r"equation 1 builds \d+ \([^)]*\) solves (\d+) Krylov steps (\d+)", err)
log = open(d + "/run.log").read()
steps = len(re.findall(r"Flow: iter", log))
its = len(re.findall(r"^\s+\d+\s+\S+E\S+\s+\S+E\S+\s+\S+E\S+\s*$", log, re.M))
kry = int(m.group(2)) / max(int(m.group(1)), 1) if m else float("nan")
print(w, u + s, its / max(steps, 1), kry)
PY
}

echo "seiche ${side} x ${side}, dt ${dt} s, steps ${s1} and ${s2}, pressure multigrid: ${amg}, $(nproc) CPUs"
printf "%-7s %-3s %12s %12s %8s %10s %8s %s\n" threads rep "loop s/step" "CPU s/step" speedup "outer its" "Krylov" "levels, load"
declare -A base
for r in $(seq 1 "$repeats"); do
  for t in $threads; do
    l0=$(load)
    read -r w1 c1 _ _ < <(run "$work/a$t" "$s1" "$t")
    read -r w2 c2 it kr < <(run "$work/b$t" "$s2" "$t")
    l1=$(load)
    per=$(python3 -c "print(f'{($w2 - $w1) / ($s2 - $s1):.4f}')")
    cpu=$(python3 -c "print(f'{($c2 - $c1) / ($s2 - $s1):.4f}')")
    [ -z "${base[$r]:-}" ] && base[$r]=$per && cp "$work/b$t/basin_eta.txt" "$work/ref_eta.txt"
    sp=$(python3 -c "print(f'{${base[$r]} / $per:.2f}')")
    same=differ
    cmp -s "$work/ref_eta.txt" "$work/b$t/basin_eta.txt" && same=same
    printf "%-7s %-3s %12s %12s %8s %10.3f %8.2f %s, %s -> %s\n" "$t" "$r" "$per" "$cpu" "$sp" "$it" "$kr" "$same" "$l0" "$l1"
  done
done
