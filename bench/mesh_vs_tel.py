#!/usr/bin/env python3
"""Cost of an implicit flow step on a polygonal mesh against a telescoping grid of the same size.

Writes three closed basins of about 1e5 cells, 10 m deep, with the water level tilted by 1 cm
along x as the initial condition: a telescoping grid of 316 x 316 cells of 10 m, a mesh of the
same 316 x 316 quadrilaterals, and a mesh of 224 x 224 squares cut into 100352 right triangles.
Each case runs twice with the given program (NUM_THREADS as asked), for a short and a long
duration; the difference of the two wall-clock times over the difference of the step counts is
the cost of a step (start-up and output left out). Prints the cost per step and per cell-step and
the ratio of each mesh to the telescoping grid.

Usage: bench/mesh_vs_tel.py path/to/tqr2d [threads]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

DT = 10.0          # s
SHORT, LONG = 5, 35  # steps
DEPTH = 10.0


def level(x, length):
    return 0.01 * (x / length - 0.5)


def write_ic(folder, values):
    with open(os.path.join(folder, "ic_eta.dat"), "w") as o:
        o.write("DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND %d\nNC %d\nNAME \"Water_Elevation\"\nTS 0 0.0\n"
                % (len(values), len(values)))
        o.write("".join("%.9e\n" % v for v in values))
        o.write("ENDDS\n")
    with open(os.path.join(folder, "ic.sup"), "w") as o:
        o.write("SUPER\nSCAT2D \"case.xy\"\nDATA \"ic_eta.dat\"\n")


def tel_case(folder, n, cell):
    """n x n telescoping cells (all of one size), numbered row by row."""
    length = n * cell
    recs = []
    for j in range(n):
        for i in range(n):
            k = j * n + i + 1
            north = k + n if j < n - 1 else 0
            east = k + 1 if i < n - 1 else 0
            south = k - n if j > 0 else 0
            west = k - 1 if i > 0 else 0
            recs.append("%d %g %g %g %g %d %d %d %d %d %d %d %d %g" % (
                k, (i + 0.5) * cell, (j + 0.5) * cell, cell, cell, north, 0, east, 0,
                south, 0, west, 0, DEPTH))
    with open(os.path.join(folder, "case.tel"), "w") as o:
        o.write("basin\n0 0 0 %d\n" % len(recs))
        o.write("\n".join(recs) + "\n")
    write_ic(folder, [level((i + 0.5) * cell, length) for j in range(n) for i in range(n)])
    return "TELESCOPING_FILE \"case.tel\"\n", n * n


def mesh_case(folder, n, cell, triangles):
    """n x n squares of side `cell`, as quadrilaterals or cut into two triangles each."""
    length = n * cell
    idx = lambda i, j: j * (n + 1) + i + 1
    lines, ic, e = ["MESH2D"], [], 0
    for j in range(n):
        for i in range(n):
            a, b, c, d = idx(i, j), idx(i + 1, j), idx(i + 1, j + 1), idx(i, j + 1)
            if triangles:
                e += 1
                lines.append("E3T %d %d %d %d 1" % (e, a, b, c))
                ic.append(level((i + 2.0 / 3.0) * cell, length))
                e += 1
                lines.append("E3T %d %d %d %d 1" % (e, a, c, d))
                ic.append(level((i + 1.0 / 3.0) * cell, length))
            else:
                e += 1
                lines.append("E4Q %d %d %d %d %d 1" % (e, a, b, c, d))
                ic.append(level((i + 0.5) * cell, length))
    for j in range(n + 1):
        for i in range(n + 1):
            lines.append("ND %d %g %g %g" % (idx(i, j), i * cell, j * cell, DEPTH))
    with open(os.path.join(folder, "case.2dm"), "w") as o:
        o.write("\n".join(lines) + "\n")
    write_ic(folder, ic)
    return "GRID_FILE \"case.2dm\"\n", e


def run(exe, folder, gridcard, steps, threads):
    with open(os.path.join(folder, "case.tqcards"), "w") as o:
        o.write(gridcard + "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nNUM_THREADS %d\nHYDRO_TIMESTEP %g sec\n"
                "SIMULATION_DURATION %.9f hrs\nINITIAL_CONDITION_FILE \"ic.sup\"\nEND_PARAMETERS\n"
                % (threads, DT, steps * DT / 3600.0))
    t0 = time.perf_counter()
    r = subprocess.run([exe, "case.tqcards", "--non-interactive"], cwd=folder, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    t1 = time.perf_counter()
    if r.returncode != 0:
        sys.exit("run failed in " + folder)
    return t1 - t0


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    exe = os.path.abspath(sys.argv[1])
    threads = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    root = tempfile.mkdtemp(prefix="tqr_mesh_bench_")
    try:
        cases = [("telescoping 316 x 316", lambda f: tel_case(f, 316, 10.0)),
                 ("mesh, quadrilaterals 316 x 316", lambda f: mesh_case(f, 316, 10.0, False)),
                 ("mesh, triangles 2 x 224 x 224", lambda f: mesh_case(f, 224, 10.0 * 316 / 224, True))]
        cost = {}
        for name, make in cases:
            folder = os.path.join(root, str(len(cost)))
            os.makedirs(folder)
            gridcard, cells = make(folder)
            short = run(exe, folder, gridcard, SHORT, threads)
            long_ = run(exe, folder, gridcard, LONG, threads)
            step = (long_ - short) / (LONG - SHORT)
            cost[name] = step
            print("%-32s %7d cells  %8.1f ms/step  %6.3f us/cell-step" % (name, cells, 1e3 * step, 1e6 * step / cells))
        tel = cost[cases[0][0]]
        for name, _ in cases[1:]:
            print("%-32s %.2f x the telescoping step" % (name, cost[name] / tel))
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
