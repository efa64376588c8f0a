#!/usr/bin/env python3
"""Cost of the transport steps over the flow step, in whole runs of the program.

Writes six cases into a work folder and runs each with the given thread counts, one after the
other in one call, so that all figures share the machine's load:

  channel  200 x 50 cells of 10 m, 2 m deep, 1 m/s through an inflow string onto a held level
           (friction coefficient 0.0025, the bed sloping to keep the flow uniform), 30 s steps:
           flow alone; one class of 0.25 mm; three classes (0.12, 0.25, 0.5 mm) in five layers;
           salinity (river water at the inflow, sea water at the held level). Sediment: van Rijn,
           adaptation length 10 m, morphological factor 3, clear water at the inflow.
  basin    100 x 100 cells of 10 m, 2 m deep, closed and at rest, 30 s steps: flow alone; heat
           under 500 W/m2 of sun, given a heat-exchange parameter file (--params: group
           "PROPERTIES/Model Params/TemperatureParameters" with the one-entry series AirTemp 20,
           CloudCover 0, DewPoint 10, SolarRadiation 500, Times 0); without it the case is left out.

Prints, per case and thread count, the wall time of the process, the load average before the
run, and for sediment the sum of the outer iterations over the steps (from TQR_DIAG.txt).

  bench/transport_cost.py --exe build/tqr2d --work /tmp/tqr_cost --steps 60 --threads 1 8

With --callgrind each case runs once on one thread under valgrind's callgrind instead, and the
instruction count of the whole run is printed (independent of the machine's load).
"""
import argparse
import os
import re
import subprocess
import time


def num(v):
    s = "%f" % v
    return s.rstrip("0").rstrip(".")


def grid(nx, ny, dx, depths):
    t = ("GRID_ANGLE 0\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nGRID_NUMBER_CELLS_X %d\nGRID_NUMBER_CELLS_Y %d\n"
         "GRID_RESOLUTION_X_BEGIN\n" % (nx, ny))
    t += (num(dx) + "\n") * nx + "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n"
    t += (num(dx) + "\n") * ny + "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n"
    t += "".join(num(d) + "\n" for d in depths) + "GRID_DEPTHS_END\n"
    return t


SED = ("CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_INFLOW_BC CLEAR_WATER\nTRANSPORT_FORMULA VAN_RIJN\n"
       "ADAPTATION_LENGTH_TOTAL 10 m\nMORPH_ACCEL_FACTOR 3\n")
CHANNEL = {
    "channel_flow": "",
    "channel_one_class": SED + "CONSTANT_GRAIN_SIZE 0.25 mm\n",
    "channel_three_classes": SED
    + "".join("SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER %s mm\nSEDIMENT_SIZE_CLASS_END\n" % d for d in ("0.12", "0.25", "0.5"))
    + "NUMBER_BED_LAYERS 5\nBED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.5\n  FRACTIONS 3 0.3 0.4 0.3\nBED_LAYER_END\n",
    "channel_salinity": "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 20\n",
}
BASIN = {"basin_flow": "", "basin_heat": "CALC_HEAT ON\nHEAT_IC 15\n"}


def write_cases(work, steps, params):
    nx, ny, dx, h0, slope = 200, 50, 10.0, 2.0, 1.274e-4
    hours = "%g" % (steps * 30 / 3600.0)
    length = nx * dx
    depths = [h0 - slope * (length - (i + 0.5) * dx) for _ in range(ny) for i in range(nx)]
    west = " ".join(str(j * nx + 1) for j in range(ny))
    east = " ".join(str(j * nx + nx) for j in range(ny))
    for name, extra in CHANNEL.items():
        d = os.path.join(work, name)
        os.makedirs(d, exist_ok=True)
        open(os.path.join(d, "chan_grid.cart"), "w").write(grid(nx, ny, dx, depths))
        open(os.path.join(d, "chan.bid"), "w").write("2\n%d\n%s\n%d\n%s\n" % (ny, west, ny, east))
        open(os.path.join(d, "chan_sal_1.xys"), "w").write('XYS 2 1 "river"\n0 0\n')
        open(os.path.join(d, "chan_sal_2.xys"), "w").write('XYS 2 1 "sea"\n0 35\n')
        open(os.path.join(d, "case.tqcards"), "w").write(
            'GRID_FILE "chan_grid.cart"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 30 sec\n'
            "SIMULATION_DURATION %s hrs\nRAMP_DURATION 0.1 hrs\nBOTTOM_ROUGHNESS_METHOD COEFFICIENT\n"
            "BOTTOM_FRICTION_COEF_CONSTANT 0.0025\nUSE_WALL_FRICTION OFF\n" % hours + extra
            + 'BOUNDARY_BEGIN\n  CELLSTRING "chan.bid" 1\n  FLUX_BEGIN\n    FLUX_VALUE %g m^3/s\n  FLUX_END\n'
            "BOUNDARY_END\n" % (h0 * ny * dx)
            + 'BOUNDARY_BEGIN\n  CELLSTRING "chan.bid" 2\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n  WSE_END\n'
            "BOUNDARY_END\nEND_PARAMETERS\n")
    n = 100
    for name, extra in BASIN.items():
        d = os.path.join(work, name)
        os.makedirs(d, exist_ok=True)
        open(os.path.join(d, "basin_grid.cart"), "w").write(grid(n, n, 10.0, [2.0] * (n * n)))
        open(os.path.join(d, "case.tqcards"), "w").write(
            'GRID_FILE "basin_grid.cart"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 30 sec\n'
            "SIMULATION_DURATION %s hrs\n" % hours + extra + "END_PARAMETERS\n")
        if extra and params and os.path.exists(params):
            subprocess.run(["cp", params, os.path.join(d, "case_mp.h5")], check=True)


def iterations(folder):
    try:
        lines = open(os.path.join(folder, "TQR_DIAG.txt")).read().split("\n")
    except OSError:
        return None
    total = 0
    for k, line in enumerate(lines[:-1]):
        if line.startswith(" Sediment: iter"):
            total += int(lines[k + 1].split()[0])
    return total or None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--steps", type=int, default=60)
    ap.add_argument("--threads", type=int, nargs="+", default=[1, 8])
    ap.add_argument("--params", help="heat-exchange parameter file (copied as case_mp.h5)")
    ap.add_argument("--callgrind", action="store_true")
    a = ap.parse_args()
    exe = os.path.abspath(a.exe)
    write_cases(a.work, a.steps, a.params)
    for name in list(CHANNEL) + list(BASIN):
        folder = os.path.join(a.work, name)
        if name == "basin_heat" and not os.path.exists(os.path.join(folder, "case_mp.h5")):
            continue
        for threads in [1] if a.callgrind else a.threads:
            env = dict(os.environ, OMP_NUM_THREADS=str(threads), OMP_WAIT_POLICY="passive")
            cmd = [exe, "case.tqcards", "--non-interactive"]
            if a.callgrind:
                cmd = ["valgrind", "--tool=callgrind", "--callgrind-out-file=callgrind.out"] + cmd
            load = os.getloadavg()[0]
            t0 = time.monotonic()
            r = subprocess.run(cmd, cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            wall = time.monotonic() - t0
            extra = ""
            if a.callgrind:
                m = re.search(r"Collected : (\d+)", r.stderr)
                extra = " instructions %s" % (m.group(1) if m else "?")
            it = iterations(folder)
            if it:
                extra += " sediment iterations %d" % it
            print("%-24s threads %d  status %d  wall %.1f s  load %.1f%s" % (name, threads, r.returncode, wall, load, extra),
                  flush=True)


if __name__ == "__main__":
    main()
