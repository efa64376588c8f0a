#!/usr/bin/env python3
"""Cost of an implicit flow step on a polygonal mesh against a telescoping grid of the same size.

Writes closed basins of about 1e5 cells, 10 m deep, with the water level tilted by 1 cm along x
as the initial condition: a Cartesian grid and a telescoping grid of 316 x 316 cells of 10 m, a
mesh of the same 316 x 316 quadrilaterals, a mesh of 224 x 224 squares cut into 100352 right
triangles, and 100352 irregular triangles: a 224 x 224 lattice whose interior nodes are moved at
random (fixed seed) by up to 0.3 of a step in x and y, each block cut along the diagonal that the
empty-circle test of its four corners picks (the Delaunay choice). When gmsh is installed, also
two meshes of the mesh generator in its own node and element numbering (not row by row): about
1e5 triangles of a square of the same size, and about 1e5 cells of mostly quadrilaterals
(triangles recombined, about a fifth left).
Each case runs twice with the given program (NUM_THREADS as asked), for a short and a long
duration; the difference of the two wall-clock times over the difference of the step counts is
the cost of a step (start-up and output left out), by wall clock and by the CPU time of the run
(the fairer figure on a shared machine). Prints the cost per step and per cell-step, the pressure
correction's solves a step and Krylov steps a solve (from the program's solver statistics,
TQR2D_SOLVER_STATS), and the ratio of each grid to the Cartesian grid.

Usage: bench/mesh_vs_tel.py path/to/tqr2d [threads]
"""
import os
import random
import resource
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


def cart_case(folder, n, cell):
    """n x n Cartesian cells, numbered row by row."""
    lines = ["GRID_ANGLE 0", "GRID_ORIGIN_X 0", "GRID_ORIGIN_Y 0", "GRID_NUMBER_CELLS_X %d" % n,
             "GRID_NUMBER_CELLS_Y %d" % n, "GRID_RESOLUTION_X_BEGIN"] + ["%g" % cell] * n
    lines += ["GRID_RESOLUTION_X_END", "GRID_RESOLUTION_Y_BEGIN"] + ["%g" % cell] * n
    lines += ["GRID_RESOLUTION_Y_END", "GRID_DEPTHS_BEGIN"] + ["%g" % DEPTH] * (n * n) + ["GRID_DEPTHS_END"]
    with open(os.path.join(folder, "case.cart"), "w") as o:
        o.write("\n".join(lines) + "\n")
    write_ic(folder, [level((i + 0.5) * cell, n * cell) for j in range(n) for i in range(n)])
    return "GRID_FILE \"case.cart\"\n", n * n


def irregular_case(folder, n, cell, seed=1):
    """A perturbed (n + 1) x (n + 1) lattice, each block cut along its Delaunay diagonal."""
    length = n * cell
    rng = random.Random(seed)
    idx = lambda i, j: j * (n + 1) + i + 1
    pts = {}
    for j in range(n + 1):
        for i in range(n + 1):
            x, y = i * cell, j * cell
            if 0 < i < n and 0 < j < n:
                x += rng.uniform(-0.3, 0.3) * cell
                y += rng.uniform(-0.3, 0.3) * cell
            pts[idx(i, j)] = (x, y)

    def orient(a, b, c):
        (ax, ay), (bx, by), (cx, cy) = pts[a], pts[b], pts[c]
        return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax)

    def in_circle(a, b, c, d):
        """d inside the circle through the counter-clockwise a, b, c."""
        rows = []
        for p in (a, b, c):
            dx, dy = pts[p][0] - pts[d][0], pts[p][1] - pts[d][1]
            rows.append((dx, dy, dx * dx + dy * dy))
        (a1, a2, a3), (b1, b2, b3), (c1, c2, c3) = rows
        return a1 * (b2 * c3 - b3 * c2) - a2 * (b1 * c3 - b3 * c1) + a3 * (b1 * c2 - b2 * c1) > 0.0

    lines, ic = ["MESH2D"], []
    for j in range(n):
        for i in range(n):
            a, b, c, d = idx(i, j), idx(i + 1, j), idx(i + 1, j + 1), idx(i, j + 1)
            cut_ac = [(a, b, c), (a, c, d)]
            cut_bd = [(a, b, d), (b, c, d)]
            ok_ac = all(orient(*t) > 0.0 for t in cut_ac)
            ok_bd = all(orient(*t) > 0.0 for t in cut_bd)
            tris = cut_ac if ok_ac and (not ok_bd or not in_circle(a, b, c, d)) else cut_bd
            for t in tris:
                lines.append("E3T %d %d %d %d 1" % ((len(ic) + 1,) + t))
                ic.append(level(sum(pts[p][0] for p in t) / 3.0, length))
    for k in range(1, (n + 1) * (n + 1) + 1):
        lines.append("ND %d %.6f %.6f %g" % (k, pts[k][0], pts[k][1], DEPTH))
    with open(os.path.join(folder, "case.2dm"), "w") as o:
        o.write("\n".join(lines) + "\n")
    write_ic(folder, ic)
    return "GRID_FILE \"case.2dm\"\n", len(ic)


def gmsh_case(folder, side, size, recombine):
    """A square basin meshed by gmsh (element size `size`), kept in gmsh's own numbering."""
    geo = ("Point(1) = {0, 0, 0, %g};\nPoint(2) = {%g, 0, 0, %g};\nPoint(3) = {%g, %g, 0, %g};\n"
           "Point(4) = {0, %g, 0, %g};\nLine(1) = {1, 2};\nLine(2) = {2, 3};\nLine(3) = {3, 4};\n"
           "Line(4) = {4, 1};\nCurve Loop(1) = {1, 2, 3, 4};\nPlane Surface(1) = {1};\n"
           % (size, side, size, side, side, size, side, size))
    if recombine:
        # The simple recombination (the default one takes minutes at this size) leaves about a
        # fifth of the cells triangles.
        geo = "Mesh.RecombinationAlgorithm = 0;\n" + geo + "Recombine Surface{1};\n"
    with open(os.path.join(folder, "basin.geo"), "w") as o:
        o.write(geo)
    msh = os.path.join(folder, "basin.msh")
    subprocess.run(["gmsh", "-2", "-format", "msh2", "-nt", "1", "-v", "0", "-o", msh,
                    os.path.join(folder, "basin.geo")], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    nodes, elems = [], []
    with open(msh) as f:
        words = iter(f.read().split("\n"))
        for line in words:
            if line.strip() == "$Nodes":
                for _ in range(int(next(words))):
                    k, x, y, _z = next(words).split()
                    assert int(k) == len(nodes) + 1, "gmsh node ids are not 1..n"
                    nodes.append((float(x), float(y)))
            elif line.strip() == "$Elements":
                for _ in range(int(next(words))):
                    v = [int(w) for w in next(words).split()]
                    if v[1] not in (2, 3):
                        continue
                    c = v[3 + v[2]:]
                    area = sum(nodes[c[q] - 1][0] * nodes[c[(q + 1) % len(c)] - 1][1]
                               - nodes[c[(q + 1) % len(c)] - 1][0] * nodes[c[q] - 1][1] for q in range(len(c)))
                    if area < 0.0:
                        c = [c[0]] + c[1:][::-1]
                    elems.append(c)
    lines, ic = ["MESH2D"], []
    for e, c in enumerate(elems):
        lines.append("%s %d %s 1" % ("E3T" if len(c) == 3 else "E4Q", e + 1, " ".join(str(k) for k in c)))
        ic.append(level(sum(nodes[k - 1][0] for k in c) / len(c), side))
    for k, (x, y) in enumerate(nodes):
        lines.append("ND %d %.6f %.6f %g" % (k + 1, x, y, DEPTH))
    with open(os.path.join(folder, "case.2dm"), "w") as o:
        o.write("\n".join(lines) + "\n")
    write_ic(folder, ic)
    return "GRID_FILE \"case.2dm\"\n", len(ic)


def run(exe, folder, gridcard, steps, threads):
    with open(os.path.join(folder, "case.tqcards"), "w") as o:
        o.write(gridcard + "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nNUM_THREADS %d\nHYDRO_TIMESTEP %g sec\n"
                "SIMULATION_DURATION %.9f hrs\nINITIAL_CONDITION_FILE \"ic.sup\"\nEND_PARAMETERS\n"
                % (threads, DT, steps * DT / 3600.0))
    def cpu():
        u = resource.getrusage(resource.RUSAGE_CHILDREN)
        return u.ru_utime + u.ru_stime
    t0, c0 = time.perf_counter(), cpu()
    r = subprocess.run([exe, "case.tqcards", "--non-interactive"], cwd=folder, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True, env=dict(os.environ, TQR2D_SOLVER_STATS="1"))
    t1, c1 = time.perf_counter(), cpu()
    if r.returncode != 0:
        sys.exit("run failed in " + folder)
    # The pressure correction's solves and Krylov steps (equation 1 of the solver statistics).
    solves = steps = 0
    for line in r.stderr.splitlines():
        w = line.split()
        if line.startswith("solver stats: equation 1 ") and "solves" in w and "steps" in w:
            solves, steps = int(w[w.index("solves") + 1]), int(w[w.index("steps") + 1])
    return t1 - t0, c1 - c0, solves, steps


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    exe = os.path.abspath(sys.argv[1])
    threads = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    root = tempfile.mkdtemp(prefix="tqr_mesh_bench_")
    try:
        cases = [("Cartesian 316 x 316", lambda f: cart_case(f, 316, 10.0)),
                 ("telescoping 316 x 316", lambda f: tel_case(f, 316, 10.0)),
                 ("mesh, quadrilaterals 316 x 316", lambda f: mesh_case(f, 316, 10.0, False)),
                 ("mesh, triangles 2 x 224 x 224", lambda f: mesh_case(f, 224, 10.0 * 316 / 224, True)),
                 ("mesh, irregular triangles", lambda f: irregular_case(f, 224, 10.0 * 316 / 224))]
        if shutil.which("gmsh"):
            cases += [("gmsh triangles, own numbering", lambda f: gmsh_case(f, 3160.0, 15.2, False)),
                      ("gmsh mixed quads, own numbering", lambda f: gmsh_case(f, 3160.0, 11.4, True))]
        cost, cpu = {}, {}
        for name, make in cases:
            folder = os.path.join(root, str(len(cost)))
            os.makedirs(folder)
            gridcard, cells = make(folder)
            short = run(exe, folder, gridcard, SHORT, threads)
            long_ = run(exe, folder, gridcard, LONG, threads)
            step = (long_[0] - short[0]) / (LONG - SHORT)
            cost[name] = step
            cpu[name] = (long_[1] - short[1]) / (LONG - SHORT)
            solves, krylov = long_[2] - short[2], long_[3] - short[3]
            print("%-32s %7d cells  %8.1f ms/step  %6.3f us/cell-step  %8.1f ms CPU/step  "
                  "%.2f pressure solves/step  %.2f Krylov steps/solve"
                  % (name, cells, 1e3 * step, 1e6 * step / cells, 1e3 * cpu[name],
                     solves / (LONG - SHORT), krylov / max(solves, 1)), flush=True)
        base, basecpu = cost[cases[0][0]], cpu[cases[0][0]]
        for name, _ in cases[1:]:
            print("%-32s %.2f x the Cartesian step (CPU %.2f x)" % (name, cost[name] / base, cpu[name] / basecpu))
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
