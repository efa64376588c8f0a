#!/usr/bin/env python3
"""Plots the mesh example's outputs: the water level over the triangles at high and low water, and
the water level at the observation elements over the run.

Run it in the folder of a finished run (make run calls it):  python3 plot_mesh.py
Writes bay_tide_maps.png and bay_levels.png. Needs numpy, h5py and matplotlib; without them it
says so and stops.
"""
import sys

try:
    import h5py
    import numpy as np
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import matplotlib.tri as mtri
except ImportError as missing:
    print(f"plot_mesh.py: {missing.name} is not installed; nothing plotted "
          "(apt-get install python3-numpy python3-h5py python3-matplotlib)")
    sys.exit(0)

NODATA = -998.0   # nodes of dry elements hold -999
RAMP_HOURS = 3.0  # RAMP_DURATION of bay.tqcards: high and low water are taken after it


def read_2dm(path):
    """Node coordinates (by id order) and the elements as triangles of 0-based node indices."""
    ids, xy, tris, elems = [], [], [], {}
    with open(path) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0] == "ND":
                ids.append(int(w[1]))
                xy.append((float(w[2]), float(w[3])))
            elif w[0] in ("E3T", "E4Q"):
                n = 3 if w[0] == "E3T" else 4
                elems[int(w[1])] = [int(v) for v in w[2:2 + n]]
    index = {nid: k for k, nid in enumerate(ids)}
    for corners in elems.values():
        c = [index[v] for v in corners]
        tris.append(c[:3])
        if len(c) == 4:  # a quadrilateral as two triangles
            tris.append([c[0], c[2], c[3]])
    return np.array(xy), np.array(tris), elems, index


xy, tris, elems, index = read_2dm("bay.2dm")
with h5py.File("bay_wse.h5", "r") as f:
    g = f["Simulation/Water_Elevation"]
    times = np.asarray(g["Times"][:], dtype=float)
    levels = np.asarray(g["Values"][:], dtype=float)  # one row a record, one column a node

# High and low water: the records after the ramp with the highest and lowest mean wet level.
wet = np.ma.masked_less_equal(levels, NODATA)
after = np.where(times >= RAMP_HOURS)[0]
mean = wet[after].mean(axis=1)
picks = ((after[int(np.argmax(mean))], "High water"), (after[int(np.argmin(mean))], "Low water"))

# Observation elements: "% cell <id> "<name>"" lines, then the time and one column per element.
names, ids, rows = [], [], []
with open("bay_eta.txt") as f:
    for line in f:
        if line.startswith("% cell"):
            ids.append(int(line.split()[2]))
            names.append(line.split('"')[1] if '"' in line else line.split()[2])
        elif not line.startswith("%"):
            rows.append([float(v) for v in line.split()])
series = np.array(rows)

km = xy / 1000.0
fig, axes = plt.subplots(1, 2, figsize=(12, 5), constrained_layout=True)
for ax, (rec, title) in zip(axes, picks):
    z = levels[rec]
    tri = mtri.Triangulation(km[:, 0], km[:, 1], tris)
    tri.set_mask(np.any(z[tris] <= NODATA, axis=1))  # triangles touching a dry node
    # Each map on its own scale: over a bay this short the level differs by millimetres only.
    im = ax.tripcolor(tri, np.where(z <= NODATA, np.nan, z), shading="gouraud")
    ax.triplot(tri, color="k", lw=0.2, alpha=0.3)
    for eid, name in zip(ids, names):  # observation elements at their centroids
        c = km[[index[v] for v in elems[eid]]].mean(axis=0)
        ax.plot(*c, "wo", mec="k")
        ax.annotate(name, c, xytext=(4, 4), textcoords="offset points")
    ax.set_title(f"{title}: water level at {times[rec]:.2f} h")
    ax.set_xlabel("x (km)")
    ax.set_ylabel("y (km)")
    ax.set_aspect("equal")
    fig.colorbar(im, ax=ax, label="m")
fig.savefig("bay_tide_maps.png", dpi=100)

# The levels, and below them each element's departure from the first (the mouth) in millimetres.
fig, (top, bottom) = plt.subplots(2, 1, figsize=(8, 6), sharex=True, constrained_layout=True)
obs = np.ma.masked_less_equal(series[:, 1:], NODATA)
for k, name in enumerate(names):
    top.plot(series[:, 0], obs[:, k], label=name)
    if k > 0:
        bottom.plot(series[:, 0], 1000.0 * (obs[:, k] - obs[:, 0]), label=f"{name} - {names[0]}")
top.set_ylabel("water level (m)")
top.legend()
bottom.set_xlabel("time (h)")
bottom.set_ylabel("difference (mm)")
bottom.legend()
fig.savefig("bay_levels.png", dpi=100)
print("plot_mesh.py: wrote bay_tide_maps.png and bay_levels.png")
