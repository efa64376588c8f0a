// Tecplot ASCII solution files: a snapshot of the current state (rewritten at each call) and a
// history file that gains one zone per call. Both hold every cell, active and dummy (ncellsD
// values per block), in one zone of block layout, one variable per block:
//   x, y, u, v, uv, h, zs (= p/g), zb, taub, vis, iwet, then when present: sed (sediment on),
//   sal (salinity on), temperature (temperature on), the seven wave variables (coupled with the
//   spectral wave model, couplingmode 3), tauwindx/tauwindy (wind curve or wind fields),
//   pressatm (pressure fields).
// On a polygonal mesh the zone is one finite-element zone instead (block layout): the mesh's
// nodes with every variable at the nodes (x, y the node positions, the others the cell values
// taken to the nodes as the model-data files take them: wet-only variables -999 at a node without
// a wet cell), then one connectivity line per element. A mesh of triangles is a triangle zone;
// with any quadrilateral a quadrilateral zone, each triangle repeating its last corner.
// The snapshot names the wave direction "waveangle", the history "wavangle". A history zone's
// title is the model time in hours.
//
// File names are g_out.tecplotdat and g_out.tecplothis. The output module opens the history file
// afresh at step 0 (OPEN_TECPLOT_HIS) and keeps it open for the run; a run that never passes
// step 0 (hot start) has it opened for appending at its first zone.
#pragma once

namespace tqr {

void WRITE_TECPLOT_DAT();
void WRITE_TECPLOT_HIS();

// Creates the history file afresh and keeps it open; a file that cannot be created stops the
// run naming it. WRITE_TECPLOT_HIS opens it for appending when it is not open yet.
void OPEN_TECPLOT_HIS();
void CLOSE_TECPLOT_HIS();

}  // namespace tqr
