#!/usr/bin/env python3
"""Plots the estuary example's outputs: maps of water level, current speed and salinity at the
last output time and the water level at the observation cells over the run.

Run it in the folder of a finished run (make run prints it):  python3 plot_estuary.py
Writes estuary_maps.png and estuary_levels.png. Needs numpy, h5py and matplotlib; without them
it says so and stops.
"""
import sys

try:
    import h5py
    import numpy as np
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
except ImportError as missing:
    print(f"plot_estuary.py: {missing.name} is not installed; nothing plotted "
          "(apt-get install python3-numpy python3-h5py python3-matplotlib)")
    sys.exit(0)

NI, NJ, DX, DY = 40, 30, 100.0, 100.0  # from estuary_grid.cart
NODATA = -998.0                         # land and dry cells hold -999


def last_record(file, dataset):
    """Time (hours) and values of the last record, cells in full-grid order."""
    with h5py.File(file, "r") as f:
        g = f["Simulation/" + dataset]
        return float(g["Times"][-1]), g["Values"][-1]


def as_map(values):
    """Full-grid values as an NJ x NI array (rows from the -y edge), no-data masked."""
    return np.ma.masked_less_equal(np.asarray(values).reshape(NJ, NI), NODATA)


t, eta = last_record("estuary_wse.h5", "Water_Elevation")
_, vel = last_record("estuary_vel.h5", "Current_Velocity")  # x, y components in grid axes
_, sal = last_record("estuary_salt.h5", "Salinity")
speed = np.ma.masked_less_equal(np.hypot(vel[:, 0], vel[:, 1]), 0.0)
speed[np.asarray(vel[:, 0]) <= NODATA] = np.ma.masked

extent = (0.0, NI * DX / 1000.0, 0.0, NJ * DY / 1000.0)  # km
fig, axes = plt.subplots(1, 3, figsize=(15, 4.5), constrained_layout=True)
for ax, field, title, unit in ((axes[0], as_map(eta), "Water level", "m"),
                               (axes[1], as_map(speed.filled(-999.0)), "Current speed", "m/s"),
                               (axes[2], as_map(sal), "Salinity", "ppt")):
    im = ax.imshow(field, origin="lower", extent=extent)
    ax.set_title(f"{title} at {t:.2f} h")
    ax.set_xlabel("x (km)")
    ax.set_ylabel("y (km)")
    fig.colorbar(im, ax=ax, label=unit)
fig.savefig("estuary_maps.png", dpi=100)

# Observation cells: "% cell <id> "<name>"" lines, then the time and one column per cell.
names, rows = [], []
with open("estuary_eta.txt") as f:
    for line in f:
        if line.startswith("% cell"):
            names.append(line.split('"')[1] if '"' in line else line.split()[2])
        elif not line.startswith("%"):
            rows.append([float(v) for v in line.split()])
data = np.array(rows)
fig, ax = plt.subplots(figsize=(8, 4), constrained_layout=True)
for k, name in enumerate(names):
    level = np.ma.masked_less_equal(data[:, k + 1], NODATA)
    ax.plot(data[:, 0], level, label=name)
ax.set_xlabel("time (h)")
ax.set_ylabel("water level (m)")
ax.legend()
fig.savefig("estuary_levels.png", dpi=100)
print("plot_estuary.py: wrote estuary_maps.png and estuary_levels.png")
