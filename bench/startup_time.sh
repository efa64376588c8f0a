#!/usr/bin/env bash
# Start-up time of the square seiche basin (100 m cells, 10 m deep, the gravest mode with a 5 cm
# amplitude; the case of bench/time_to_solution.sh): the time from launch to the first step, on
# one thread pinned to one core.
#
# The program runs the case once for one step and once for two steps, each run repeated; the
# least wall and CPU (user + system) time of each count is kept. The second step costs what a
# step costs, so
#   start-up = 2 T(1 step) - T(2 steps)
# which holds everything the first step does beyond a step: loading the program and its
# libraries, reading the cards and the grid, setting up the modules, the initial condition, the
# summaries, opening the outputs, starting MPI and hypre and building the first multigrid
# hierarchy; and the end of the run (closing the files, stopping MPI). "loop" is the wall time
# from launch to the console's "START OF SIMULATION" line (the time loop begins). Not part of
# `make test`.
#
#   bench/startup_time.sh [-b build-dir] [-r repeats] [-c core] [-s "316 1000"] [-t threads]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/seiche_case.sh
. "$root/bench/seiche_case.sh"
build=$root/build
repeats=5
core=0
sizes=316
threads=1
while getopts "b:r:c:s:t:" o; do
  case $o in
    b) build=$OPTARG ;;
    r) repeats=$OPTARG ;;
    c) core=$OPTARG ;;
    s) sizes=$OPTARG ;;
    t) threads=$OPTARG ;;
    *) sed -n 2,18p "$0"; exit 2 ;;
  esac
done
[ -d "$build" ] && build=$(cd "$build" && pwd)
exe=$build/tqr2d
[ -x "$exe" ] || { echo "No $exe: build the program first (make build)" >&2; exit 1; }
case $repeats in "" | *[!0-9]* | 0) echo "-r takes a positive count" >&2; exit 2 ;; esac
for tool in taskset python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is needed (Debian packages util-linux, python3)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tqr_startup.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The time_to_solution case with the given number of steps (dt 115 s, three-level, no
# relaxation).
write_case() {  # dir side steps
  seiche_case "$1" "$2" 115 "$3" "$threads" THREE-LEVEL 1
}

# Least wall, CPU and loop-start times (s) of `repeats` runs in a folder, and the step count.
measure() {  # dir -> "wall cpu loop steps"
  python3 - "$1" "$exe" "$core" "$repeats" "$threads" <<'EOF'
import os, subprocess, sys, time
d, exe, core, repeats, threads = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
env = dict(os.environ, OMP_NUM_THREADS=threads)
best = [float("inf")] * 3
steps = 0
for _ in range(repeats):
    t0 = time.perf_counter()
    p = subprocess.Popen(["taskset", "-c", core, exe, "basin.tqcards", "--non-interactive"], cwd=d,
                         env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    loop = float("nan")
    steps = 0
    for line in p.stdout:
        if loop != loop and b"START OF SIMULATION" in line:
            loop = time.perf_counter() - t0
        if line.lstrip().startswith(b"ntime="):
            steps += 1
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - t0
    if status != 0:
        sys.exit(f"the run in {d} failed (status {status})")
    cpu = usage.ru_utime + usage.ru_stime
    best = [min(b, v) for b, v in zip(best, (wall, cpu, loop))]
print(f"{best[0]:.3f} {best[1]:.3f} {best[2]:.3f} {steps}")
EOF
}

echo "start-up of the seiche basin: $threads thread(s) on core $core, least of $repeats runs each"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s | %7s %7s | %7s %7s | %8s %8s | %6s\n' cells "T1 wall" "T1 cpu" "T2 wall" "T2 cpu" \
  "start-up" "(cpu)" "loop"
for n in $sizes; do
  write_case "$work/one_$n" "$n" 1
  write_case "$work/two_$n" "$n" 2
  read -r w1 c1 l1 s1 <<<"$(measure "$work/one_$n")"
  read -r w2 c2 l2 s2 <<<"$(measure "$work/two_$n")"
  if [ "$s1" != 1 ] || [ "$s2" != 2 ]; then
    echo "unexpected step counts on $n x $n: $s1 and $s2 (1 and 2 expected)" >&2
    exit 1
  fi
  read -r sw sc <<<"$(python3 -c "print(f'{2 * $w1 - $w2:.3f} {2 * $c1 - $c2:.3f}')")"
  printf '%-10s | %7s %7s | %7s %7s | %8s %8s | %6s\n' "${n}x$n" "$w1" "$c1" "$w2" "$c2" "$sw" "$sc" \
    "$(python3 -c "print(f'{min($l1, $l2):.3f}')")"
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "times in seconds; start-up = 2 T(1 step) - T(2 steps); loop: launch to START OF SIMULATION"
