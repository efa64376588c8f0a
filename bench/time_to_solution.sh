#!/usr/bin/env bash
# Time to the same answer on the square seiche basin (100 m cells, 10 m deep, the gravest mode
# with a 5 cm amplitude, no friction): five periods (-p) on 316 x 316 and 1000 x 1000 cells.
#
# Both programs run as whole processes (start-up included), started at the same moment, each
# pinned to its own core with taskset, and timed by /usr/bin/time (wall, user + system CPU, peak
# resident memory). This program runs build/tqr2d on a card file with the seiche as its initial
# condition and the level of the west-end cell written every step; the peer is shallowWaterFoam
# (Crank-Nicolson 0.9, tolerance 1e-6, dt 160 s and 500 s) when it is installed (Debian package
# `openfoam`), otherwise this program runs alone. The answer must be the same: the period within
# 0.5 % of 2 L / sqrt(g h) (g = 9.81, the flow's own) and at least 97 % of the amplitude kept per
# period; each run's line says whether it is. Not part of `make test`.
#
# Allocators: this program puts its own heap on transparent huge pages (it sets the allocator
# tunable itself). The peer runs with glibc's trim and mmap thresholds raised
# (MALLOC_TRIM_THRESHOLD_ 1 GiB, MALLOC_MMAP_THRESHOLD_ 32 MiB, the largest glibc takes), so
# that it too keeps its freed fields instead of returning them to the system and faulting
# them in again every step; -a default runs it with glibc's defaults instead.
#
#   bench/time_to_solution.sh [-b build-dir] [-r repeats] [-t threads] [-s "316 1000"]
#                             [-w both|own|peer] [-c "own-core peer-core"]
#                             [-m "TWO-LEVEL|THREE-LEVEL"] [-d "own-dt-316 own-dt-1000"]
#                             [-v velocity-relaxation] [-p periods] [-a tuned|default]
#
# This program runs the three-level scheme at 115 s and 360 s with VELOCITY_RELAXATION 1 (the
# seiche is linear: without under-relaxation its outer iterations stop at their residual floors);
# -m, -d and -v change them (-v 0.8 is the program's default).
#
# threads: 1 (one thread against one process) or e.g. 4 (4 threads against 4 MPI ranks, each
# program pinned to its own set of cores: -c "0-3 4-7").
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/seiche_case.sh
. "$root/bench/seiche_case.sh"
build=$root/build
repeats=1
threads=1
sizes="316 1000"
who=both
cores=""
scheme="THREE-LEVEL"
relax=1
own_dts=""
periods=5
peer_alloc=tuned
while getopts "b:r:t:s:w:c:m:d:v:p:a:" o; do
  case $o in
    b) build=$OPTARG ;;
    r) repeats=$OPTARG ;;
    t) threads=$OPTARG ;;
    s) sizes=$OPTARG ;;
    w) who=$OPTARG ;;
    c) cores=$OPTARG ;;
    m) scheme=$OPTARG ;;
    d) own_dts=$OPTARG ;;
    v) relax=$OPTARG ;;
    p) periods=$OPTARG ;;
    a) peer_alloc=$OPTARG ;;
    *) sed -n 2,32p "$0"; exit 2 ;;
  esac
done
case $who in both | own | peer) ;; *) echo "-w takes both, own or peer" >&2; exit 2 ;; esac
case $peer_alloc in tuned | default) ;; *) echo "-a takes tuned or default" >&2; exit 2 ;; esac
# The runs work in their own folders: a build folder given relative to here is made absolute.
[ -d "$build" ] && build=$(cd "$build" && pwd)
case $scheme in TWO-LEVEL | THREE-LEVEL) ;; *) echo "-m takes TWO-LEVEL or THREE-LEVEL" >&2; exit 2 ;; esac
case $periods in "" | *[!0-9]*) echo "-p takes a whole number of periods" >&2; exit 2 ;; esac
case $relax in "" | *[!0-9.]*) echo "-v takes a number, e.g. 0.8" >&2; exit 2 ;; esac
exe=$build/tqr2d
if [ "$who" != peer ] && [ ! -x "$exe" ]; then
  echo "No $exe: build the program first (make build)" >&2
  exit 1
fi
for tool in /usr/bin/time taskset python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is needed (Debian packages time, util-linux, python3)" >&2; exit 1; }
done

# Cores: by default the first program on the first `threads` processors, the peer on the next.
ncpu=$(nproc --all)
if [ -z "$cores" ]; then
  if [ $((2 * threads)) -gt "$ncpu" ]; then
    echo "$((2 * threads)) processors needed for two pinned runs of $threads; give -c" >&2
    exit 2
  fi
  own_cores="0-$((threads - 1))"
  peer_cores="$threads-$((2 * threads - 1))"
  [ "$threads" = 1 ] && own_cores=0 && peer_cores=1
else
  read -r own_cores peer_cores <<<"$cores"
fi

grav=9.81
# Time steps (s): this program's (the scheme's step for the same answer), the peer's.
own_dt() {
  local n=$1 a b
  if [ -n "$own_dts" ]; then
    read -r a b <<<"$own_dts"
    if [ "$n" = 1000 ]; then echo "${b:-$a}"; else echo "$a"; fi
    return
  fi
  # The three-level step's period error grows as (w dt)^2: 0.49 % at 115 s on 316 x 316 (0.53 %
  # at 120 s), 0.48 % at 360 s on 1000 x 1000 (the same w dt).
  case $1 in 1000) echo 360 ;; *) echo 115 ;; esac
}
peer_dt() { case $1 in 1000) echo 500 ;; *) echo 160 ;; esac; }
period_of() { python3 -c "import math; print(repr(2 * $1 * 100.0 / math.sqrt($grav * 10.0)))"; }
steps_of() { python3 -c "import math; print(int(math.ceil($periods * $1 / $2)))"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tqr_tts.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Period error (%) from the upward zero crossings, the amplitude kept per period (%) from the
# largest level of the last period against the start, from a "time level" series (s, m).
analyse() {  # series-file period -> "err kept"
  python3 - "$1" "$2" <<'EOF'
import math, sys
ts = []
for line in open(sys.argv[1], errors="replace"):
    p = line.split()
    if len(p) < 2 or line.lstrip().startswith(("%", "#")):
        continue
    try:
        ts.append((float(p[0]), float(p[1])))
    except ValueError:
        pass
period = float(sys.argv[2])
if len(ts) < 3:
    print("nan nan"); sys.exit()
up = [t0 + (t1 - t0) * (-e0) / (e1 - e0) for (t0, e0), (t1, e1) in zip(ts, ts[1:]) if e0 < 0 <= e1]
err = 100 * abs((up[-1] - up[0]) / (len(up) - 1) - period) / period if len(up) >= 2 else float("nan")
tend = ts[-1][0]
last = [(abs(e), t) for t, e in ts if t >= tend - period]
a, ta = max(last)
a0 = abs(ts[0][1])
kept = 100 * (a / a0) ** (period / (ta - ts[0][0])) if a0 > 0 and ta > ts[0][0] else float("nan")
print(f"{err:.3f} {kept:.2f}")
EOF
}

# Wall (s), CPU (s) and peak memory (MiB) from /usr/bin/time -v.
timing() {  # file -> "wall cpu mib"
  python3 - "$1" <<'EOF'
import sys
wall = cpu = mib = float("nan")
for line in open(sys.argv[1], errors="replace"):
    k, _, v = line.strip().rpartition(": ")
    if k.startswith("Elapsed (wall clock) time"):
        s = 0.0
        for part in v.split(":"):
            s = 60 * s + float(part)
        wall = s
    elif k == "User time (seconds)":
        cpu = (0 if cpu != cpu else cpu) + float(v)
    elif k == "System time (seconds)":
        cpu = (0 if cpu != cpu else cpu) + float(v)
    elif k == "Maximum resident set size (kbytes)":
        mib = float(v) / 1024
print(f"{wall:.2f} {cpu:.2f} {mib:.0f}")
EOF
}

# ---- this program ------------------------------------------------------------------------------
own_case() {  # dir side dt
  local d=$1 n=$2 dt=$3
  seiche_case "$d" "$n" "$dt" "$(steps_of "$(period_of "$n")" "$dt")" "$threads" "$scheme" "$relax"
}

own_start() {  # dir -> starts the run in the background, pid in $own_pid
  local d=$1
  (cd "$d" && OMP_NUM_THREADS=$threads OMP_WAIT_POLICY=PASSIVE exec taskset -c "$own_cores" \
    /usr/bin/time -v -o "$d/time.txt" "$exe" basin.tqcards --non-interactive >"$d/run.log" 2>&1) &
  own_pid=$!
}

own_result() {  # dir side -> "wall cpu mib err kept"
  local d=$1 n=$2 series
  series=$(ls "$d"/basin_eta*.txt 2>/dev/null | head -1)
  if [ -z "$series" ]; then
    echo "this program wrote no level series on $n x $n (see $d/run.log):" >&2
    tail -20 "$d/run.log" >&2
    echo "nan nan nan nan nan"
    return
  fi
  # Seconds from the hours of the series.
  awk '!/^ *%/ && NF >= 2 { printf "%.6f %s\n", $1 * 3600, $2 }' "$series" >"$d/series_s.txt"
  echo "$(timing "$d/time.txt") $(analyse "$d/series_s.txt" "$(period_of "$n")")"
}

# ---- the peer ----------------------------------------------------------------------------------
# The peer's environment file is read first: its tools find their own settings (etc/controlDict)
# through it, also when they are on the PATH already (Debian's package).
find_peer() {
  local rc
  for rc in /usr/share/openfoam/etc/bashrc /usr/lib/openfoam/openfoam*/etc/bashrc /opt/openfoam*/etc/bashrc; do
    [ -f "$rc" ] || continue
    set +eu
    # shellcheck disable=SC1090
    . "$rc" 2>/dev/null
    set -eu
    command -v shallowWaterFoam >/dev/null 2>&1 && return 0
  done
  command -v shallowWaterFoam >/dev/null 2>&1
}

foam_header() {  # class object
  printf 'FoamFile\n{\n    version 2.0;\n    format ascii;\n    class %s;\n    object %s;\n}\n' "$1" "$2"
}

# Writes the basin case for shallowWaterFoam: n x n cells of 100 m, one layer, walls that slip.
peer_case() {  # dir side dt end
  local d=$1 n=$2 dt=$3 end=$4 L
  L=$((n * 100))
  mkdir -p "$d/system" "$d/constant" "$d/0"
  { foam_header dictionary blockMeshDict
    cat <<EOF
convertToMeters 1;
vertices ( (0 0 0) ($L 0 0) ($L $L 0) (0 $L 0) (0 0 1) ($L 0 1) ($L $L 1) (0 $L 1) );
blocks ( hex (0 1 2 3 4 5 6 7) ($n $n 1) simpleGrading (1 1 1) );
boundary
(
    walls { type wall; faces ( (0 4 7 3) (1 2 6 5) (0 1 5 4) (3 7 6 2) ); }
    frontBack { type empty; faces ( (0 3 2 1) (4 5 6 7) ); }
);
EOF
  } >"$d/system/blockMeshDict"
  { foam_header dictionary controlDict
    cat <<EOF
application shallowWaterFoam;
startFrom startTime;
startTime 0;
stopAt endTime;
endTime $end;
deltaT $dt;
writeControl runTime;
writeInterval $end;
purgeWrite 0;
writeFormat binary;
writePrecision 8;
runTimeModifiable false;
functions
{
    probes
    {
        type probes;
        libs ("libsampling.so");
        writeControl timeStep;
        writeInterval 1;
        fields (h);
        probeLocations ( (50 50 0.5) );
    }
}
EOF
  } >"$d/system/controlDict"
  { foam_header dictionary fvSchemes
    cat <<'EOF'
ddtSchemes { default CrankNicolson 0.9; }
gradSchemes { default Gauss linear; }
divSchemes { default none; div(phiv,hU) Gauss LUST grad(hU); }
laplacianSchemes { default Gauss linear uncorrected; }
interpolationSchemes { default linear; }
snGradSchemes { default uncorrected; }
fluxRequired { default no; h; }
EOF
  } >"$d/system/fvSchemes"
  { foam_header dictionary fvSolution
    cat <<'EOF'
solvers
{
    h { solver PCG; preconditioner DIC; tolerance 1e-6; relTol 0.01; }
    hFinal { $h; relTol 0; }
    "(hU|hUFinal)" { solver PBiCGStab; preconditioner DILU; tolerance 1e-6; relTol 0; }
}
PIMPLE { nOuterCorrectors 3; nCorrectors 1; nNonOrthogonalCorrectors 0; momentumPredictor yes; }
EOF
  } >"$d/system/fvSolution"
  # The geometric split of the square into nx by ny blocks (nx the largest divisor of the rank
  # count up to its square root): Debian's OpenFOAM builds scotch as a stub, `simple` always works.
  local nx=1 k
  for ((k = 1; k * k <= threads; k++)); do
    if [ $((threads % k)) -eq 0 ]; then nx=$k; fi
  done
  { foam_header dictionary decomposeParDict
    echo "numberOfSubdomains $threads;"
    echo "method simple;"
    echo "simpleCoeffs { n ($nx $((threads / nx)) 1); delta 0.001; }"
  } >"$d/system/decomposeParDict"
  { foam_header dictionary gravitationalProperties
    cat <<EOF
g [0 1 -2 0 0 0 0] (0 0 -$grav);
rotating false;
Omega [0 0 -1 0 0 0 0] (0 0 0);
EOF
  } >"$d/constant/gravitationalProperties"
  # Depth-integrated velocity at rest; the bed is flat at 0 (no h0 field).
  { foam_header volVectorField hU
    printf 'dimensions [0 2 -1 0 0 0 0];\ninternalField uniform (0 0 0);\n'
    printf 'boundaryField\n{\n    walls { type slip; }\n    frontBack { type empty; }\n}\n'
  } >"$d/0/hU"
  # Depth 10 m plus the seiche, cell by cell in blockMesh order (x fastest).
  { foam_header volScalarField h
    printf 'dimensions [0 1 0 0 0 0 0];\n'
    python3 - "$n" <<'EOF'
import math, sys
n = int(sys.argv[1]); L = 100.0 * n
row = [10.0 + 0.05 * math.cos(math.pi * (100.0 * i + 50.0) / L) for i in range(n)]
out = sys.stdout
out.write(f"internalField nonuniform List<scalar>\n{n * n}\n(\n")
line = "\n".join(f"{v:.9f}" for v in row) + "\n"
for _ in range(n):
    out.write(line)
out.write(");\n")
EOF
    printf 'boundaryField\n{\n    walls { type zeroGradient; }\n    frontBack { type empty; }\n}\n'
  } >"$d/0/h"
}

peer_prepare() {  # dir side (mesh and decomposition are not timed: the grid file is not either)
  local d=$1 n=$2 dt end
  dt=$(peer_dt "$n")
  end=$(( $(steps_of "$(period_of "$n")" "$dt") * dt ))
  peer_case "$d" "$n" "$dt" "$end"
  blockMesh -case "$d" >"$d/blockMesh.log" 2>&1
  if [ "$threads" -gt 1 ]; then decomposePar -case "$d" >"$d/decomposePar.log" 2>&1; fi
}

peer_start() {  # dir -> background run, pid in $peer_pid
  local d=$1 env=()
  [ "$peer_alloc" = tuned ] && env=(MALLOC_TRIM_THRESHOLD_=1073741824 MALLOC_MMAP_THRESHOLD_=33554432)
  if [ "$threads" -gt 1 ]; then
    (exec env "${env[@]}" taskset -c "$peer_cores" /usr/bin/time -v -o "$d/time.txt" \
      mpirun --bind-to none -x MALLOC_TRIM_THRESHOLD_ -x MALLOC_MMAP_THRESHOLD_ -np "$threads" \
      shallowWaterFoam -parallel -case "$d" >"$d/run.log" 2>&1) &
  else
    (exec env "${env[@]}" taskset -c "$peer_cores" /usr/bin/time -v -o "$d/time.txt" \
      shallowWaterFoam -case "$d" >"$d/run.log" 2>&1) &
  fi
  peer_pid=$!
}

peer_result() {  # dir side -> "wall cpu mib err kept" (memory: the launcher's largest process)
  local d=$1 n=$2 files
  files=$(ls "$d"/postProcessing/probes/*/h 2>/dev/null | head -1)
  if [ -z "$files" ]; then
    echo "the peer wrote no probe series on $n x $n (see $d/run.log)" >&2
    echo "nan nan nan nan nan"
    return
  fi
  awk '!/^#/ && NF >= 2 { printf "%s %.9f\n", $1, $2 - 10.0 }' "$files" >"$d/series_s.txt"
  echo "$(timing "$d/time.txt") $(analyse "$d/series_s.txt" "$(period_of "$n")")"
}

# ---- the runs ------------------------------------------------------------------------------------
have_peer=0
if [ "$who" = own ]; then
  :
elif find_peer; then
  have_peer=1
else
  echo "peer not found: shallowWaterFoam is not installed (Debian package openfoam); timing this program only"
fi
if [ "$who" = peer ] && [ $have_peer = 0 ]; then exit 1; fi

echo "this program: TEMPORAL_SCHEME $scheme, VELOCITY_RELAXATION $relax, $threads thread(s) on cores $own_cores"
[ $have_peer = 1 ] && echo "peer: shallowWaterFoam, Crank-Nicolson 0.9, tolerance 1e-6, $threads process(es) on cores $peer_cores, allocator $peer_alloc"
echo "same answer: period error below 0.5 % (g = $grav), at least 97 % of the amplitude kept per period"
echo "processors: $ncpu; load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %-3s | %5s %8s %8s %6s %7s %6s | %5s %8s %8s %6s %7s %6s | %6s %6s %6s\n' cells run \
  "dt s" "wall s" "cpu s" MiB "err %" "kept %" "dt s" "wall s" "cpu s" MiB "err %" "kept %" wall cpu mem
printf '%-14s | %-49s | %-49s | %s\n' "" "this program" "peer" "peer / this"
ok=1
for n in $sizes; do
  for r in $(seq 1 "$repeats"); do
    od=$work/own_${n}_$r pd=$work/peer_${n}_$r
    own=(- - - - -) peer=(- - - - -) ratio=(- - -)
    [ "$who" != peer ] && own_case "$od" "$n" "$(own_dt "$n")"
    [ $have_peer = 1 ] && [ "$who" != own ] && peer_prepare "$pd" "$n"
    load0=$(cut -d' ' -f1 /proc/loadavg)
    own_pid="" peer_pid=""
    # Both started together.
    [ "$who" != peer ] && own_start "$od"
    [ $have_peer = 1 ] && [ "$who" != own ] && peer_start "$pd"
    [ -n "$own_pid" ] && { wait "$own_pid" || true; }
    [ -n "$peer_pid" ] && { wait "$peer_pid" || true; }
    load1=$(cut -d' ' -f1 /proc/loadavg)
    [ "$who" != peer ] && read -r -a own <<<"$(own_result "$od" "$n")"
    [ -n "$peer_pid" ] && read -r -a peer <<<"$(peer_result "$pd" "$n")"
    if [ "${own[0]}" != - ] && [ "${peer[0]}" != - ]; then
      read -r -a ratio <<<"$(python3 -c "print(f'{${peer[0]}/${own[0]}:.2f} {${peer[1]}/${own[1]}:.2f} {${peer[2]}/${own[2]}:.2f}')")"
    fi
    odt=- pdt=-
    [ "$who" != peer ] && odt=$(own_dt "$n")
    [ -n "$peer_pid" ] && pdt=$(peer_dt "$n")
    printf '%-10s %-3s | %5s %8s %8s %6s %7s %6s | %5s %8s %8s %6s %7s %6s | %6s %6s %6s   load %s -> %s\n' \
      "${n}x$n" "$r" "$odt" "${own[@]}" "$pdt" "${peer[@]}" "${ratio[@]}" "$load0" "$load1"
    for v in "${own[3]}:${own[4]}" "${peer[3]}:${peer[4]}"; do
      [ "$v" = "-:-" ] && continue
      python3 -c "import sys; e, k = map(float, '$v'.split(':')); sys.exit(0 if e < 0.5 and k >= 97 else 1)" || ok=0
    done
  done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "ratios: peer / this program (above 1: this program is faster or smaller); CPU = user + system"
[ $ok = 1 ] || echo "NOT the same answer: a run above missed the period or amplitude criterion"
