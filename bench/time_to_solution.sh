#!/usr/bin/env bash
# Time to solution on the square seiche basin (100 m cells, 10 m deep, the gravest mode with a
# 5 cm amplitude): five periods on 316 x 316 and 1000 x 1000 cells at the largest time step that
# keeps the period error below 0.5 %. Runs this program (the BM_SeicheToSolution benchmark of
# build/tqr_bench) and, when the Debian `openfoam` package is installed, shallowWaterFoam on the
# same basin (Crank-Nicolson 0.9), the two interleaved, and prints the times and their ratios.
# Not part of `make test`.
#
#   bench/time_to_solution.sh [-b build-dir] [-r repeats] [-t threads] [-s "316 1000"] [-w both|own|peer]
#
# threads: 1 (one thread against one process) or e.g. 8 (8 threads against 8 MPI ranks).
# -w: time both programs (default) or only one of them.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
repeats=1
threads=1
sizes="316 1000"
who=both
while getopts "b:r:t:s:w:" o; do
  case $o in
    b) build=$OPTARG ;;
    r) repeats=$OPTARG ;;
    t) threads=$OPTARG ;;
    s) sizes=$OPTARG ;;
    w) who=$OPTARG ;;
    *) sed -n 2,12p "$0"; exit 2 ;;
  esac
done
bench=$build/tqr_bench
case $who in both | own | peer) ;; *) echo "-w takes both, own or peer" >&2; exit 2 ;; esac
if [ "$who" != peer ] && [ ! -x "$bench" ]; then
  echo "No $bench: build the benchmarks first (make bench)" >&2
  exit 1
fi

# Time steps (s): this program's two-level step, the peer's Crank-Nicolson step.
own_dt() { case $1 in 316) echo 120 ;; 1000) echo 360 ;; *) echo 120 ;; esac; }
peer_dt() { case $1 in 316) echo 160 ;; 1000) echo 480 ;; *) echo 160 ;; esac; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tqr_tts.XXXXXX")
trap 'rm -rf "$work"' EXIT

# ---- this program ------------------------------------------------------------------------------
run_own() {  # side -> "seconds cpu_seconds period_error_%"
  local n=$1 dt out
  dt=$(own_dt "$n")
  out=$work/own_$n.json
  "$bench" --benchmark_filter="^BM_SeicheToSolution/$n/$threads/$dt/" --benchmark_format=json \
    --benchmark_out="$out" >/dev/null 2>"$work/own_$n.err" || {
    echo "this program failed on $n x $n (see below)" >&2
    cat "$work/own_$n.err" >&2
    return 1
  }
  python3 - "$out" <<'EOF'
import json, sys
b = json.load(open(sys.argv[1]))["benchmarks"][0]
unit = {"s": 1.0, "ms": 1e-3, "us": 1e-6, "ns": 1e-9}[b.get("time_unit", "ns")]
print(f'{b["real_time"] * unit:.2f} {b["cpu_time"] * unit:.2f} {b["period_err_%"]:.3f}')
EOF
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
  { foam_header dictionary decomposeParDict
    echo "numberOfSubdomains $threads;"
    echo "method scotch;"
  } >"$d/system/decomposeParDict"
  { foam_header dictionary gravitationalProperties
    cat <<'EOF'
g [0 1 -2 0 0 0 0] (0 0 -9.806);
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

run_peer() {  # side -> "seconds cpu_seconds period_error_%" (cpu: the solver's own ExecutionTime)
  local n=$1 dt end d t0 t1 period
  dt=$(peer_dt "$n")
  period=$(python3 -c "import math; print(2 * $n * 100 / math.sqrt(9.806 * 10))")
  end=$(python3 -c "import math; print(int(math.ceil(5 * $period / $dt)) * $dt)")
  d=$work/peer_$n
  rm -rf "$d"
  peer_case "$d" "$n" "$dt" "$end"
  blockMesh -case "$d" >"$d/blockMesh.log" 2>&1
  if [ "$threads" -gt 1 ]; then
    decomposePar -case "$d" >"$d/decomposePar.log" 2>&1
    t0=$(date +%s.%N)
    mpirun -np "$threads" shallowWaterFoam -parallel -case "$d" >"$d/run.log" 2>&1
    t1=$(date +%s.%N)
  else
    t0=$(date +%s.%N)
    shallowWaterFoam -case "$d" >"$d/run.log" 2>&1
    t1=$(date +%s.%N)
  fi
  python3 - "$d" "$t0" "$t1" "$period" <<'EOF'
import glob, sys
d, t0, t1, period = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
files = glob.glob(d + "/postProcessing/probes/*/h")
ts = []
for line in open(files[0]) if files else []:
    if line.startswith("#") or not line.strip():
        continue
    t, h = line.split()[:2]
    ts.append((float(t), float(h) - 10.0))
up = [t0_ + (t1_ - t0_) * (-e0) / (e1 - e0) for (t0_, e0), (t1_, e1) in zip(ts, ts[1:]) if e0 < 0 <= e1]
err = 100 * abs((up[-1] - up[0]) / (len(up) - 1) - period) / period if len(up) >= 2 else float("nan")
cpu = float("nan")
for line in open(d + "/run.log", errors="replace"):
    if line.startswith("ExecutionTime"):
        cpu = float(line.split()[2])
print(f"{t1 - t0:.2f} {cpu:.2f} {err:.3f}")
EOF
}

have_peer=0
if [ "$who" = own ]; then :; elif find_peer; then have_peer=1; else echo "shallowWaterFoam not found (Debian package openfoam): timing this program only"; fi
echo "threads/ranks: $threads, repeats: $repeats, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-11s %-4s %10s %10s %8s %10s %10s %8s %8s %8s\n' cells run "this (s)" "cpu (s)" "err (%)" \
  "peer (s)" "cpu (s)" "err (%)" ratio "cpu ratio"
for n in $sizes; do
  for r in $(seq 1 "$repeats"); do
    own="-" own_cpu="-" own_err="-" peer="-" peer_cpu="-" peer_err="-" ratio="-" cratio="-"
    if [ "$who" != peer ]; then read -r own own_cpu own_err <<<"$(run_own "$n")"; fi
    if [ $have_peer = 1 ]; then read -r peer peer_cpu peer_err <<<"$(run_peer "$n")"; fi
    if [ "$own" != - ] && [ "$peer" != - ]; then
      ratio=$(python3 -c "print(f'{$peer / $own:.2f}')")
      cratio=$(python3 -c "print(f'{float(\"$peer_cpu\") / float(\"$own_cpu\"):.2f}')")
    fi
    printf '%-11s %-4s %10s %10s %8s %10s %10s %8s %8s %8s\n' "${n}x$n" "$r" "$own" "$own_cpu" "$own_err" \
      "$peer" "$peer_cpu" "$peer_err" "$ratio" "$cratio"
  done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "ratio = peer time / this program's time (above 1: this program is faster); cpu ratio the same"
echo "for CPU time (one thread and one process: the figure a loaded machine distorts least)"
