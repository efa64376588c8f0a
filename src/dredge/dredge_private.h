// Pieces shared by the dredging card readers, the set-up and the summary.
#pragma once

#include <string>

#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"

namespace tqr::dredgelog {

// Appends one line to the dredging log. Lines written before the log is opened (while the
// cards are read) are kept in memory: the file is only touched once it is known to be no input.
void line(const std::string& text);
// Starts the log file afresh with the lines kept so far; later lines go straight to it.
void open();

}  // namespace tqr::dredgelog

namespace tqr::dredgebed {

// Lowers the bed of cell c by dz (a negative dz raises it) and answers the change actually made,
// which the bed's single precision may round; the sediment model's double bed follows.
float lower(int c, double dz);
// The sediment model carries several classes in bed layers that dredging must sort.
bool layered();
// One cell's bed layers into the work copy (wdb, wp) and back.
void load(int c);
void store(int c);
void copy_layer(int from, int to);
// The two bottom layers of the work copy become one.
void merge_bottom();
// Layer l of the work copy is thicker than dbmax: the layers below it move down one position
// (the two bottom ones merged), l keeps dbmax and l+1 takes the rest, with l's fractions.
void split_down(int l);

}  // namespace tqr::dredgebed

namespace tqr::dredgegeo {

// Plan area of active cell c: its sides on a Cartesian or telescoping grid, the element's area
// on a polygonal mesh.
inline float cell_area(int c) {
  const GEO_DEF& g = g_geo;
  return cell_plan_area(g, c);
}

}  // namespace tqr::dredgegeo
