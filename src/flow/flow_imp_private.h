// Helpers shared by the routines of the implicit flow step.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "derivatives/face_gradient.h"
#include "utilities/array.h"
#include "utilities/array_views.h"

namespace tqr {

// The drying pass of grids without narrow channels: the candidates counted per block, the
// candidates, the min-heap of cells still to visit, and the pass stamp of the cells already queued.
struct DirectionalWork {
  std::vector<int> count, cand, heap;
  std::vector<unsigned> seen;
  unsigned stamp = 0;
};

// Scratch arrays of the step's stages. FLOW_ALLOC sizes them with the flow state, so no step
// allocates; each stage still calls FLOW_WORK_SIZE, which only resizes after a grid change.
// FLOW_DEFAULT resets the record, so a second run in the same process starts clean.
struct FLOW_WORK {
  Array1<float> cd1, cd2, cd3, cd4;  // cross-diffusion terms of the momentum sources
  Array2<float> ppskew;              // face skewness terms of the pressure correction (joint
                                     // cells with the skewness correction on; polygonal faces
                                     // take none)
  Array1<float> wdu, wdv, wdvis;     // newly-wet cells: the values before each spreading pass
  Array1<int> ipond;                 // connection flags of the ponding search
  Array1<float> pgx, pgy;            // least-squares pressure gradients that move the face
                                     // pressures (polygonal grids with the skewness correction on)
  Array2<float> lsqwx, lsqwy;        // their weights where every face neighbour is wet
  Array1<int> front;                 // wet cells' front flags (kBesideDry, kMovingFront)
  Array1<int> bydrop;                // cells with a face at a drop (polygonal grids)
  Array1<float> ppdry;               // the dry cells' pressure corrections
  Array2<float> dryrow;              // the dry cells' rows of the pressure correction as
  Array1<float> drysu, drysp;        // assembled (coefficients, source, sp), kept for PVFC
  DirectionalWork dirwork;           // the drying pass of grids without narrow channels
  // Joining within a step: each dry cell's run of outer iterations that left it at least the
  // drying depth over its bed (-1: it may not join in this attempt), and the cells joining.
  Array1<int> joinrun;
  std::vector<int> joiners;
  std::vector<int> joingroup;  // one group of joiners at a time, for the pond rule
  // Eddy viscosity: marks (1) of the wet cells next to dry or dummy cells (sized on the first call
  // for a grid), the order of its ordered passes and whether that order follows the cell centres.
  std::vector<unsigned char> drymark;
  std::vector<int> passorder;
  bool passbycentre = false;
  // The wall-distance search: the dry cells, the start of each bucket, the cells by bucket and
  // the fill position of each bucket.
  std::vector<int> walldry, wallstart, wallorder, wallfill;
};
extern FLOW_WORK g_flow_work;

// Front flags of a wet cell: kBesideDry where an active neighbour is dry; kMovingFront as well
// where such a neighbour may join the wet set within the step (its join run, FLOW_WORK::joinrun,
// is not -1). A cell a structure holds dry (a weir's, a closed gate's) is a wall, not a moving
// front: the faces beside it are open in every iteration and their last fluxes are their own.
constexpr int kBesideDry = 1, kMovingFront = 2;
// The front flags of cell i; `run` the join runs (1-based), null where they are not sized (every
// dry neighbour then counts as one that may join).
inline int front_flags(const int* __restrict iwet, const int* __restrict ncface, const Raw2<const int>& c2c,
                       const int* __restrict run, int n, int i) {
  int flags = 0;
  if (iwet[i] == 0) return 0;
  for (int k = 1, nk = ncface[i]; k <= nk && flags != (kBesideDry | kMovingFront); ++k) {
    const int j = c2c(k, i);
    if (j > n || iwet[j] != 0) continue;
    flags |= kBesideDry;
    if (run == nullptr || run[j] >= 0) flags |= kMovingFront;
  }
  return flags;
}
// The join runs as front_flags reads them (null before FLOW_WORK_SIZE has sized them).
inline const int* join_runs(int ncellsD) {
  const Array1<int>& run = g_flow_work.joinrun;
  return run.size() >= ncellsD && ncellsD > 0 ? raw1(run) : nullptr;
}
// The one wet/dry criterion of the implicit step, with hysteresis: a dry cell wets once the water
// stands the drying depth `hdry` over its bed (a dry cell's level is the water beside it); a wet cell
// stays wet while its own water stands at least kKeepWetShare of the drying depth over its bed. The
// step's start (FLOW_WETDRY), the joins within the step (FLOW_JOIN_WET) and the extrapolated start
// take it, so a cell at a wetting front that has taken less than the drying depth in its first step
// keeps filling instead of drying at the next start and wetting again, and a cell of a tidal flat
// changes its flag once on the ebb and once on the flood.
inline constexpr float kKeepWetShare = 0.75f;
inline bool wet_depth(float depth, bool was_wet, float hdry) {
  return depth >= (was_wet ? kKeepWetShare * hdry : hdry);
}
void FLOW_WORK_SIZE();
// Takes the dry cells' rows out of the assembled pressure-correction equation: each keeps its
// coefficients, source and sp in the work store (PVFC computes the dry corrections from them) and
// becomes an identity row with no source, nil from the start of the solve to its end.
void PP_DRY_ROWS_OUT();

// Starts a step's attempt with no dry cell on its way to join the wet set.
void FLOW_JOIN_RESET();
// After an outer iteration's corrections: a dry cell that three outer iterations in a row have
// left at least the drying depth over its bed (the corrections give a dry cell beside wet water
// its wet neighbours' level) joins the wet set, with what FLOW_WETDRY gives a cell that wets.
// Returns the number of cells that joined; the caller then updates the wet operators.
int FLOW_JOIN_WET();

// WATER_PONDING OFF: of the cells `join` that have just joined the wet set within the step (wet
// now; `run` their join runs), those that no water-level string or structure reaches through wet
// cells, as FLOW_POND finds them at a step's start, go back to dry (their runs count afresh): a
// pond cut off at the step's start is not wetted again until a wet path to a string or structure
// returns. `join` keeps the others; returns the number that went back.
int FLOW_POND_JOINERS(std::vector<int>& join, Array1<int>& run);

// Every grid kind: a wet cell that ends the step too shallow to keep water for its drying (its
// kept water below nil) takes the lacking water back from the cells its outflow of the step went
// to, so the drying that follows adds none. Each pass is computed from the state at its start,
// so the result depends neither on the numbering of the cells nor on the thread count.
void FLOW_RETURN_OVERDRAFT();

// The polygon face loop's view of the grid and the wet flags (polygonal grids).
der::PolygonFaces polygon_face_views();

// Face depths from the face pressures pk and the Green-Gauss pressure gradients dpx, dpy of
// every active cell.
void FACE_DEPTH_PRESSURE_GRADIENT();

// A drop between wet cells i and j, dn apart: their beds zbi, zbj differ by more than
// kDropSlope dn (a step, not a slope the water follows) and the lower of their levels pi, pj
// (kinematic pressure) lies below the higher bed, whose level `crest` (kinematic pressure) this
// gives. The water then falls freely over the edge of the higher bed and the level below does not
// reach back over it: the face passes the critical discharge of the upstream cell's depth over
// the edge. On a gentler slope a level below the next bed up is a coarse grid's staircase of a
// bed that the water follows, with its momentum (a shore running down a beach).
inline constexpr float kDropSlope = 0.05f;
inline bool drop_face(float pi, float pj, float zbi, float zbj, float dn, float grav, float& crest) {
  crest = grav * std::max(zbi, zbj);
  return std::min(pi, pj) < crest && std::fabs(zbi - zbj) > kDropSlope * dn;
}
// The same for the face between cell i and cell or dummy j of n active cells. An open face of a
// water-level string whose forced level (the dummy's) lies less than the drying depth `hdry` over
// the higher bed is a drop whatever the beds' difference: the water beyond stands too shallow over
// the edge to reach back over it (a dummy that shallow is dry, its face open only for the cell to
// drain: FLOW_WETDRY). The cell's water leaves at the critical discharge of its head over the
// edge or, where the forced level stands above the edge, over that level: none once the cell's
// level is under it, and no inflow. Through the face's usual flux a forced level under the bed
// would draw the cell below its bed; and with the head taken over the edge alone, a cell level
// just over the forced level would pass the critical discharge of its whole depth and one just
// under it the face's usual flux, so a cell whose inflow matches that discharge would swing across
// the forced level from one outer iteration to the next. A flux string's dummy takes its cell's
// level and never forms one.
inline bool face_drop(int j, int n, float pi, float pj, float zbi, float zbj, float dn, float grav, float hdry,
                      float& crest) {
  if (j <= n) return drop_face(pi, pj, zbi, zbj, dn, grav, crest);
  const float edge = grav * std::max(zbi, zbj);
  crest = std::max(edge, pj);
  return pj < edge + grav * hdry;
}
// The critical depth at the edge of a drop, m: two thirds of the upstream depth over the edge.
inline float drop_depth(float pi, float pj, float crest, float gravinv) {
  return std::max(0.0f, (std::max(pi, pj) - crest) * gravinv) * (2.0f / 3.0f);
}
// The flux over the edge of a drop through a face of length ds at the critical depth hc, out of
// cell i positive: sqrt(g) hc^1.5 ds.
inline float drop_flux(float pi, float pj, float hc, float ds, float grav) {
  const float q = std::sqrt(grav * hc) * hc * ds;
  return pi > pj ? q : -q;
}
// Its change with the upstream level (kinematic pressure): sqrt(hc / g) ds.
inline float drop_flux_coefficient(float hc, float ds, float gravinv) { return std::sqrt(hc * gravinv) * ds; }

// The face pressure cell i (level pi) sees at a face of level pk: at a drop between wet cells,
// the edge's level to the upstream cell (pk held between it and the cell's level) and its own
// level to the cell below (a step's face is a wall to it).
inline float drop_face_pressure(float pk, float pi, float crest) {
  return pi < crest ? pi : std::clamp(pk, crest, pi);
}

// The velocity relaxation's share of the predicted flux of face k of cell i to cell or open-string
// dummy j (j > n), `keep` = 1 - alpha, added to the flux `predicted` from the pseudo-velocities: the
// share keep of the face's last flux `last`, so that a face settles where the interpolation of the
// unrelaxed momentum equations puts it, as the relaxed cells do. Where either side is at a moving
// front (kMovingFront in the 1-based `front`) the last flux says little (a front's faces open and
// close as it moves), and the face takes that interpolation with the current cell velocities
// outright: the predicted flux over alpha (its pressure smoothing carries the factor alpha of dcoef;
// the pressure correction's coefficient of such a face is over alpha too, COEFSOURCESINK_PP).
inline bool moving_front_face(const int* __restrict front, int n, int i, int j) {
  return (front[i] & kMovingFront) != 0 || (j <= n && (front[j] & kMovingFront) != 0);
}
inline float kept_flux(float keep, const int* __restrict front, int n, int i, int j, float last, float predicted) {
  if (keep == 0.0f) return 0.0f;
  return moving_front_face(front, n, i, j) ? keep / (1.0f - keep) * predicted : keep * last;
}

// The predicted flux through a face of depth hk, length ds and centre distance dn from the normal
// pseudo-velocity un and dcoef df interpolated to it and the pressure difference dp across it.
inline float predicted_flux(float un, float df, float hk, float dp, float dn, float ds) {
  return (un - df * hk * dp / dn) * ds * hk;
}

}  // namespace tqr
