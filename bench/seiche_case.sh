# The square seiche basin for this program: n x n cells of 100 m, 10 m deep, the gravest mode with a
# 5 cm amplitude as the initial level, no friction, the level of the west-end cell written every
# step. The duration ends a second before the last step's end, so that no rounding of the hours
# adds a step. Sourced by time_to_solution.sh and startup_time.sh.
seiche_case() {  # dir side dt steps threads scheme relaxation
  local d=$1 n=$2 dt=$3 steps=$4 threads=$5 scheme=$6 relax=$7
  mkdir -p "$d"
  python3 - "$d" "$n" <<'EOF'
import math, sys
d, n = sys.argv[1], int(sys.argv[2])
L = 100.0 * n
with open(d + "/basin_grid.cart", "w") as o:
    o.write("GRID_ANGLE 0\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n")
    o.write(f"GRID_NUMBER_CELLS_X {n}\nGRID_NUMBER_CELLS_Y {n}\nGRID_RESOLUTION_X 100\nGRID_RESOLUTION_Y 100\n")
    o.write("GRID_DEPTHS_BEGIN\n" + "10.0\n" * (n * n) + "GRID_DEPTHS_END\n")
row = "".join(f"{0.05 * math.cos(math.pi * (100.0 * i + 50.0) / L):.9f}\n" for i in range(n))
with open(d + "/ic_eta.dat", "w") as o:
    o.write(f'DATASET\nOBJTYPE "scat2d"\nBEGSCL\nND {n * n}\nNC {n * n}\nNAME "Water_Elevation"\nTS 0 0.0\n')
    o.write(row * n)
    o.write("ENDDS\n")
with open(d + "/ic.sup", "w") as o:
    o.write('SUPER\nSCAT2D "basin.xy"\nDATA "ic_eta.dat"\n')
EOF
  cat >"$d/basin.tqcards" <<EOF
GRID_FILE "basin_grid.cart"
GRID_ORIGIN_X 0
GRID_ORIGIN_Y 0
NUM_THREADS $threads
HYDRO_TIMESTEP $dt sec
SIMULATION_DURATION $(python3 -c "print(repr(($steps * $dt - 1) / 3600.0))") hrs
TEMPORAL_SCHEME $scheme
VELOCITY_RELAXATION $relax
INITIAL_CONDITION_FILE "ic.sup"
BOTTOM_FRICTION_COEF_CONSTANT 0
USE_WALL_FRICTION OFF
TIME_SERIES_INCREMENT $dt
ELEV_OBS_CELLS_BEGIN
  1 west
ELEV_OBS_CELLS_END
END_PARAMETERS
EOF
}
