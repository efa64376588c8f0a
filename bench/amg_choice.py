#!/usr/bin/env python3
"""The pressure correction's multigrid, hypre's BoomerAMG against this program's own, side by side.

For each case (grid kind, size, drying or not) and each thread count, the program runs with
TQR2D_PRESSURE_AMG=hypre and with =own, both started at the same moment as whole processes, each
pinned with taskset to its own cores (one thread: a core each; more threads: the cores split
between the two when there are enough, else both on the same cores, which then share them
equally), each for a short and a long duration. The difference of the two durations' times over
the difference of their step counts is the cost of a step (start-up and output left out), by wall
clock and by CPU time. Prints, per case, both costs, the own multigrid's cost over hypre's, and the
pressure correction's Krylov steps a solve of each.

Cases: closed square basins of 10 m cells (side 10 sqrt(cells) m) as a Cartesian grid, gmsh
triangles and gmsh mixed triangles and quadrilaterals (recombined, about a fifth left triangles)
in gmsh's own numbering; 10 m deep with the level tilted 1 cm along x, or (drying) a bed rising
from 10 m deep at x = 0 to 2 m above the still level at the east end, the level tilted 0.4 m, so
that the shore moves back and forth over the flats.

Usage: bench/amg_choice.py path/to/tqr2d [--sizes 1e4 1e5 1e6] [--grids cart tri mixed]
                           [--threads 1 8] [--drying no yes] [--cores 2 3]
"""
import argparse
import math
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mesh_vs_tel as mv  # noqa: E402

DT = 10.0
STEPS = {10000: (5, 45), 100000: (5, 25), 1000000: (2, 6)}


def bed_depth(x, side, drying):
    return 10.0 - 12.0 * x / side if drying else mv.DEPTH


def set_depths(folder, side, drying):
    """Rewrites the case's depths (and initial level) for the drying layout."""
    if not drying:
        return
    path = os.path.join(folder, "case.2dm")
    if os.path.exists(path):
        out, xs = [], {}
        lines = open(path).read().split("\n")
        for line in lines:
            if line.startswith("ND "):
                w = line.split()
                xs[int(w[1])] = float(w[2])
                line = "ND %s %s %s %.4f" % (w[1], w[2], w[3], bed_depth(float(w[2]), side, True))
            out.append(line)
        open(path, "w").write("\n".join(out))
        cx = []
        for line in lines:
            if line.startswith("E3T ") or line.startswith("E4Q "):
                w = line.split()
                nodes = [int(v) for v in w[2:-1]]
                cx.append(sum(xs[k] for k in nodes) / len(nodes))
    else:
        path = os.path.join(folder, "case.cart")
        text = open(path).read()
        n = int(re.search(r"GRID_NUMBER_CELLS_X (\d+)", text).group(1))
        cell = side / n
        cx = [(i + 0.5) * cell for j in range(n) for i in range(n)]
        head, rest = text.split("GRID_DEPTHS_BEGIN\n")
        tail = rest.split("GRID_DEPTHS_END")[1]
        open(path, "w").write(head + "GRID_DEPTHS_BEGIN\n" + "\n".join("%.4f" % bed_depth(x, side, True) for x in cx)
                              + "\nGRID_DEPTHS_END" + tail)
    mv.write_ic(folder, [0.4 * (x / side - 0.5) for x in cx])


def make_case(folder, kind, cells, drying):
    side = 10.0 * math.sqrt(cells)
    if kind == "cart":
        card, count = mv.cart_case(folder, int(round(math.sqrt(cells))), 10.0)
    elif kind == "tri":
        # Equilateral-ish triangles of area side^2 / cells.
        card, count = mv.gmsh_case(folder, side, math.sqrt(4.0 * side * side / (math.sqrt(3.0) * cells)), False)
    else:
        # Element size as bench/mesh_vs_tel.py's (about one cell a 100 m2).
        card, count = mv.gmsh_case(folder, side, 11.4, True)
    set_depths(folder, side, drying)
    return card, count


def write_cards(folder, card, steps, threads):
    with open(os.path.join(folder, "case.tqcards"), "w") as o:
        o.write(card + "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nNUM_THREADS %d\nHYDRO_TIMESTEP %g sec\n"
                "SIMULATION_DURATION %.9f hrs\nINITIAL_CONDITION_FILE \"ic.sup\"\nEND_PARAMETERS\n"
                % (threads, DT, steps * DT / 3600.0))


def start(exe, folder, amg, cores):
    env = dict(os.environ, TQR2D_SOLVER_STATS="1", TQR2D_PRESSURE_AMG=amg, TQR2D_FIXED_TEAM="1")
    return subprocess.Popen(["/usr/bin/time", "-f", "TIME %e %U %S", "taskset", "-c", cores, exe, "case.tqcards",
                             "--non-interactive"], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            text=True, env=env)


def finish(p, folder):
    _, err = p.communicate()
    if p.returncode != 0:
        sys.exit("run failed in " + folder + "\n" + err[-2000:])
    wall = cpu = 0.0
    solves = steps = 0
    for line in err.splitlines():
        w = line.split()
        if line.startswith("TIME "):
            wall, cpu = float(w[1]), float(w[2]) + float(w[3])
        if line.startswith("solver stats: equation 1 ") and "solves" in w:
            solves, steps = int(w[w.index("solves") + 1]), int(w[w.index("steps") + 1])
    return wall, cpu, solves, steps


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("exe")
    ap.add_argument("--sizes", nargs="+", default=["1e4", "1e5", "1e6"])
    ap.add_argument("--grids", nargs="+", default=["cart", "tri", "mixed"])
    ap.add_argument("--threads", nargs="+", type=int, default=[1, 8])
    ap.add_argument("--drying", nargs="+", default=["no", "yes"])
    ap.add_argument("--cores", nargs=2, default=["2", "3"], help="the two cores of one-thread runs")
    a = ap.parse_args()
    exe = os.path.abspath(a.exe)
    ncpu = os.cpu_count() or 1
    root = tempfile.mkdtemp(prefix="tqr_amg_choice_")
    print("%-6s %8s %3s %-6s | %-27s | %-27s | %-11s | %s" % (
        "grid", "cells", "thr", "drying", "hypre ms/step wall, CPU", "own ms/step wall, CPU", "own/hypre",
        "Krylov/solve hypre, own"), flush=True)
    try:
        for size in a.sizes:
            cells = int(float(size))
            s1, s2 = STEPS.get(cells, (2, 6))
            for kind in a.grids:
                for dry in a.drying:
                    base = os.path.join(root, "%s-%d-%s" % (kind, cells, dry))
                    os.makedirs(base)
                    card, count = make_case(base, kind, cells, dry == "yes")
                    for threads in a.threads:
                        if threads == 1:
                            cores = a.cores
                        elif 2 * threads <= ncpu:
                            cores = ["0-%d" % (threads - 1), "%d-%d" % (threads, 2 * threads - 1)]
                        else:
                            cores = ["0-%d" % (min(threads, ncpu) - 1)] * 2
                        res = {}
                        for steps in (s1, s2):
                            runs = {}
                            for amg, core in zip(("hypre", "own"), cores):
                                d = os.path.join(base, "%s-%d-%d" % (amg, threads, steps))
                                shutil.copytree(base, d, ignore=shutil.ignore_patterns("hypre-*", "own-*"))
                                write_cards(d, card, steps, threads)
                                runs[amg] = (start(exe, d, amg, core), d)
                            for amg, (p, d) in runs.items():
                                res[(amg, steps)] = finish(p, d)
                                shutil.rmtree(d, ignore_errors=True)
                        line = {}
                        for amg in ("hypre", "own"):
                            w1, c1, n1, k1 = res[(amg, s1)]
                            w2, c2, n2, k2 = res[(amg, s2)]
                            line[amg] = (1e3 * (w2 - w1) / (s2 - s1), 1e3 * (c2 - c1) / (s2 - s1),
                                         (k2 - k1) / max(n2 - n1, 1))
                        h, o = line["hypre"], line["own"]
                        print("%-6s %8d %3d %-6s | %12.1f %12.1f | %12.1f %12.1f | %5.2f %5.2f | %.2f %.2f" % (
                            kind, count, threads, dry, h[0], h[1], o[0], o[1], o[0] / h[0], o[1] / h[1], h[2],
                            o[2]), flush=True)
                    shutil.rmtree(base, ignore_errors=True)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
