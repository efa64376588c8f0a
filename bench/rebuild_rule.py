#!/usr/bin/env python3
"""Two builds of the program side by side on the cases of bench/amg_choice.py: the pressure
correction's multigrid set-ups, Krylov steps a solve and CPU time a step.

Each case (grid kind, size, drying or not) runs with each build in turn, one at a time, for a short
and a long duration; the difference of the two durations' CPU times over the difference of their
step counts is the CPU cost of a step (start-up and output left out). Prints per case and build
the multigrid builds of the long run (and of them those for the Krylov steps alone, where the build
reports them: "builds/step-rule"), its solves, its Krylov steps a solve and the CPU ms a step, and the
second build's CPU over the first's.

Usage: bench/rebuild_rule.py FIRST/tqr2d SECOND/tqr2d [--sizes 1e4 1e5] [--grids cart tri mixed]
                             [--drying no yes] [--amg hypre|own|size] [--threads 1] [--core 2]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import amg_choice as ac  # noqa: E402


def run(exe, folder, amg, core):
    env = dict(os.environ, TQR2D_SOLVER_STATS="1", TQR2D_FIXED_TEAM="1")
    env.pop("TQR2D_PRESSURE_AMG", None)
    if amg != "size":
        env["TQR2D_PRESSURE_AMG"] = amg
    p = subprocess.run(["/usr/bin/time", "-f", "TIME %e %U %S", "taskset", "-c", core, exe, "case.tqcards",
                        "--non-interactive"], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                       text=True, env=env)
    if p.returncode != 0:
        sys.exit("run failed in " + folder + "\n" + p.stderr[-2000:])
    cpu = 0.0
    builds = solves = steps = 0
    by_steps = "-"  # builds for the Krylov steps alone, where the build reports them
    for line in p.stderr.splitlines():
        w = line.split()
        if line.startswith("TIME "):
            cpu = float(w[2]) + float(w[3])
        if line.startswith("solver stats: equation 1 "):
            builds = int(w[w.index("builds") + 1])
            solves, steps = int(w[w.index("solves") + 1]), int(w[w.index("steps") + 1])
            if "step-rule" in w:
                by_steps = w[w.index("step-rule") + 2]
    return cpu, builds, solves, steps, by_steps


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("first")
    ap.add_argument("second")
    ap.add_argument("--sizes", nargs="+", default=["1e4", "1e5"])
    ap.add_argument("--grids", nargs="+", default=["cart", "tri", "mixed"])
    ap.add_argument("--drying", nargs="+", default=["no", "yes"])
    ap.add_argument("--amg", default="hypre", choices=["hypre", "own", "size"],
                    help="the pressure multigrid; size: the program's choice by grid size")
    ap.add_argument("--threads", type=int, default=1)
    ap.add_argument("--core", default="2", help="the cores the runs are pinned to (taskset list)")
    a = ap.parse_args()
    exes = [os.path.abspath(a.first), os.path.abspath(a.second)]
    root = tempfile.mkdtemp(prefix="tqr_rebuild_rule_")
    print("%-6s %8s %-6s | %-33s | %-33s | %s" % ("grid", "cells", "drying", "first: builds solves Krylov/solve ms",
                                                   "second: builds solves Krylov/solve ms", "CPU ratio"), flush=True)
    try:
        for size in a.sizes:
            cells = int(float(size))
            s1, s2 = ac.STEPS.get(cells, (2, 6))
            for kind in a.grids:
                for dry in a.drying:
                    base = os.path.join(root, "%s-%d-%s" % (kind, cells, dry))
                    os.makedirs(base)
                    card, count = ac.make_case(base, kind, cells, dry == "yes")
                    cols = []
                    for e, exe in enumerate(exes):
                        res = {}
                        for steps in (s1, s2):
                            d = os.path.join(base, "run-%d-%d" % (e, steps))
                            shutil.copytree(base, d, ignore=shutil.ignore_patterns("run-*"))
                            ac.write_cards(d, card, steps, a.threads)
                            res[steps] = run(exe, d, a.amg, a.core)
                            shutil.rmtree(d, ignore_errors=True)
                        c1, _, n1, k1, _ = res[s1]
                        c2, b2, n2, k2, r2 = res[s2]
                        cols.append(("%d/%s" % (b2, r2), n2, k2 / max(n2, 1), 1e3 * (c2 - c1) / (s2 - s1)))
                    print("%-6s %8d %-6s | %6s %6d %8.2f %9.1f | %6s %6d %8.2f %9.1f | %.3f" % (
                        kind, count, dry, *cols[0], *cols[1], cols[1][3] / cols[0][3]), flush=True)
                    shutil.rmtree(base, ignore_errors=True)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
