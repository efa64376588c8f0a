// Structure hooks: the formulas behind the hooks, as plain functions of their inputs, and the
// helpers the hook files share.
#pragma once

#include <vector>

#include "geospatial/geo.h"
#include "structures/structures.h"

namespace tqr::structhooks {

// Guard of the divisions of the discharge formulas.
inline constexpr float kEps = 1.0e-15f;
// Smallest level difference of the discharge derivatives, m: at (nearly) equal levels the
// derivative 0.5 c / sqrt(dh) would take the neighbours' pressure correction out of their
// continuity; the discharge itself is not limited.
inline constexpr float kDeltaMin = 1.0e-4f;

// Open state of a gate by its schedule: type 1 regular (start, period, duration in hours), 2
// designated (start, duration pairs in hours), 3 open on ebb (bay level strictly above the sea
// level), 4 uncontrolled. `vals` holds the gate's n schedule values.
bool schedule_open(int type, const float* vals, int n, float timehrs, float timesec, float bay,
                   float sea, bool sides);

// Gate discharge per metre of face (bay to sea positive) and its derivatives by the upstream and
// the downstream level, from the two side levels. `w` is 0 when a side neighbour is dry.
struct GateFlow {
  float q = 0.0f, dup = 0.0f, ddown = 0.0f;  // signed: q, d q / d(upstream), d q / d(downstream)
};
GateFlow gate_discharge(float bay, float sea, float w, float zb, float coefbay, float coefsea,
                        float dist, float openhgt, float elevbot, float grav);
GateFlow weir_discharge(float bay, float sea, float w, float zb, float coefbay, float coefsea,
                        float dist, float sqrtgrav);

// One culvert: its geometry and losses, and the discharge state carried between calls.
struct CulvertData {
  int type = 1;  // 1 circular, 2 box
  int flap = 0;
  float rad = 0.0f, width = 0.0f, hgt = 0.0f, length = 0.0f, darcy = 0.0f, mann = 0.0f;
  float elevbay = 0.0f, elevsea = 0.0f;
  float entrybay = 0.0f, entrysea = 0.0f, exitbay = 0.0f, exitsea = 0.0f;
};
struct CulvertFlow {
  float q = 0.0f;    // relaxed discharge, m3/s, bay to sea positive
  float dq1 = 0.0f;  // by the sea-side level
  float dq2 = 0.0f;  // by the bay-side level
  float vel = 0.0f;  // mean barrel velocity of the unrelaxed discharge
};
// Discharge of one culvert from the two end levels, relaxed by half towards the computed value
// from `qold`; `w` is 0 when an end cell is dry.
CulvertFlow culvert_discharge(const CulvertData& c, float bay, float sea, float w, float qold,
                              float grav, float hmin);

// The direction code (1 north, 2 east, 3 south, 4 west) of face k of active cell c as the
// structures read it, and the width of the face across which a gate or weir passes water. On
// Cartesian and telescoping grids these are the grid's own face direction and face length. On a
// polygonal mesh a gate or weir cell's faces are classed by the structure's axis: a face whose
// outward normal points towards the sea side is a sea face, one pointing away a bay face, each
// as wide as its length projected across the axis; a face along the axis, and a face onto a cell
// of its own or another gate or weir, takes the code of the side of the axis it faces and no
// width. Other cells' faces have code 0.
int face_dir(int k, int c);
float face_width(int k, int c);
// Classes the faces of the gate and weir cells of a polygonal mesh (nothing on other grids). On a
// mesh a gate or weir acts as a whole: the faces between its own cells belong to neither side, and
// what its cells draw from one side arrives spread over its whole other side (see BypassSplit), so
// that water passes even where a triangle of the structure touches only one side.
void classify_mesh_faces();
// The cell whose sides stand for those of gate or weir cell c: the first cell of c's structure
// where its sides are grouped (a mesh), c itself elsewhere.
int side_lead(int c);
// Calls fn(cc) for every cell cc whose sides count as the sides of gate or weir cell c: the cells
// of c's structure on a mesh, c itself elsewhere.
template <class Fn>
void for_side_cells(int c, Fn&& fn);
const std::vector<int>* side_group(int c);
template <class Fn>
void for_side_cells(int c, Fn&& fn) {
  const std::vector<int>* group = side_group(c);
  if (!group) {
    fn(c);
    return;
  }
  for (int cc : *group) fn(cc);
}

// One side of gate or weir cell c (on a mesh of its whole structure): over its faces of direction
// `dir` onto active cells (the dummy cells behind boundary faces are land, never water), their
// number, the number onto wet cells, the mean level of the wet ones and the mean bed of all.
struct SideState {
  int count = 0, nwet = 0;
  float level = 0.0f, bed = 0.0f;
};
SideState side_state(int c, int dir);
// The side of direction `dir` of the structure whose cells are cells(from .. to): the sides of
// all its cells together (their faces counted as often as side_state counts them).
SideState structure_side(const Array1<int>& cells, long from, long to, int dir);
// The two levels a gate or weir whose sill or crest stands at `zb` passes water between: each side
// at the mean level of its wet cells (a side with no wet cell at its bed or `zb`, the higher, never
// above the other side). `sides` is false when a side has no face (the discharge is then left as
// it was), `wet` false when a side has no wet cell (nothing passes within the step: the cells of a
// dry side that the other can spill onto are taken wet at the start of the next step).
struct PassLevels {
  bool sides = false, wet = false;
  float bay = 0.0f, sea = 0.0f;
  // The sill the water passes: `zb`, or the upstream side's bed where that stands higher (water
  // on a flat above a low crest passes by its depth on the flat, not by its height over the crest).
  float sill = 0.0f;
};
PassLevels pass_levels(const SideState& bay, const SideState& sea, float zb);
// Width (sum of face_width) of the faces of direction `dir` of active cell c onto active cells
// (with `wet`, onto wet ones).
float own_side_width(int c, int dir, bool wet = false);

// How a method-1 gate or weir spreads its water over its faces. On Cartesian and telescoping grids
// every cell passes its own discharge per metre q straight across. On a mesh each cell draws from
// its own upstream faces by its own discharge per metre (the structure's, from the mean levels of
// its two sides, less where a giving cell runs short), and the water all its cells draw arrives
// spread over the whole structure's downstream faces onto wet cells by their widths (over all its
// downstream faces when none is wet): qp is the structure's discharge towards the sea (the cells of q > 0 times their bay
// widths), qm the one towards the bay (q < 0 times their sea widths, <= 0), wbay and wsea the
// receiving widths of its two sides.
struct BypassSplit {
  bool grouped = false;
  bool bayall = false, seaall = false;  // a side receives on all its faces (none of them wet)
  float qp = 0.0f, qm = 0.0f, wbay = 0.0f, wsea = 0.0f;
  // The wet share of each side's receiving width: the draws towards that side are scaled by it.
  float tosea = 1.0f, tobay = 1.0f;
  // Per cell, the share of its draws each giving cell can give (null: all of them).
  const Array1<float>* give = nullptr;
  // Per cell, the share of its width's part of the water a receiving cell takes (null: all of
  // it; see STRUCT_DEF::take), and the receiving widths weighted by it: the draws towards a side
  // are scaled by its weighted over its whole wet width (in tosea and tobay).
  const Array1<float>* take = nullptr;
  float wtakebay = 0.0f, wtakesea = 0.0f;
  float fsea = 1.0f, fbay = 1.0f;  // those ratios (1 where every receiver takes all)
};
// The share of its draws cell c can give by `give` (1 where the array does not reach).
inline float give_share(const Array1<float>* give, int c) {
  return give && c >= 1 && c <= give->size() ? (*give)(c) : 1.0f;
}
// The wet share of the width of the faces of direction `dir` of gate or weir cell c (of its whole
// structure on a mesh) onto active cells: 1 when all are wet (or there are none), 0 when none is.
// Water crosses a structure only as wide as its receiving side is wet.
float receiving_share(int c, int dir);
// On Cartesian and telescoping grids, the share of gate or weir cell c's discharge per metre q
// that its face k carries: a giving face (upstream side) onto a wet cell the wet share of the
// receiving width and 0 onto a dry one (a dry cell gives nothing, the cell's other giving faces
// still draw by their own cells); a receiving face onto a wet cell the wet giving width over the
// whole receiving width, onto a dry one nothing (a dry cell's row is out of the pressure solve),
// so that the cell passes what it takes. Exactly 1 while all neighbours are wet and the two sides
// are equally wide, and on faces of neither side. With `give` (per cell, the share of its draws a
// cell can give, STRUCT_DEF::give) each giving face draws by its own cell's share and the
// receiving faces pass what the giving faces took.
float face_share(int k, int c, float q, int dirbay, int dirsea, const Array1<float>* give = nullptr);
// The split of the structure whose cells are cells(from .. to) with discharges q (cells whose
// `open` flag is not 1 pass nothing; `open` may be null), each giving face held to the share
// `give` of its cell (may be null).
BypassSplit bypass_split(const Array1<int>& cells, long from, long to, const Array1<float>& q,
                         const Array1<int>* open, int dirbay, int dirsea, const Array1<float>* give);
// The same with the receiving shares `take` (may be null) given explicitly; bypass_split takes
// those that go with `give` (STRUCT_DEF::take with give, takepp with givepp).
BypassSplit bypass_split_taking(const Array1<int>& cells, long from, long to, const Array1<float>& q,
                                const Array1<int>* open, int dirbay, int dirsea, const Array1<float>* give,
                                const Array1<float>* take);
// The discharge, m3/s, bay to sea positive, through face k of gate or weir cell c of discharge per
// metre q in the structure of split `s` (0 on a face of neither side).
float bypass_face_flow(int k, int c, float q, int dirbay, int dirsea, const BypassSplit& s);
// The one walk over the giving and receiving faces of method-1 gate or weir cell c of discharge
// per metre q in the structure of split `sp`, which the momentum and pressure-correction rows, the
// draws and their return, the report and the transport all take: calls fn(k, nb, dir, Q) for
// each face k onto an active cell nb on the bay or the sea side (dir), Q its bypass_face_flow.
template <class Fn>
void for_bypass_faces(int c, float q, int dirbay, int dirsea, const BypassSplit& sp, Fn&& fn) {
  const GEO_DEF& g = g_geo;
  for (int k = 1; k <= g.ncface(c); ++k) {
    const int nb = g.cell2cell(k, c), dir = face_dir(k, c);
    if (nb < 1 || nb > g.ncells || (dir != dirbay && dir != dirsea)) continue;
    fn(k, nb, dir, bypass_face_flow(k, c, q, dirbay, dirsea, sp));
  }
}

// Sizes the work arrays of the limit on the water a structure draws from a cell (once, at
// initialisation: the time loop allocates nothing).
void prepare_draw_limits();
// Records that the pressure-correction rows now carry the discharges of this attempt at the step,
// and keeps the giving shares they were assembled with (STRUCT_DEF::givepp).
void note_assembly();
// Before the momentum rows of an assembly: the first assembly of an attempt at a step starts with
// every cell giving all its draws (the limits are found again from the attempt's own levels).
void begin_assembly();

// The structure report lines of the step (without DIAG_PRINT_MESSAGE), in print order.
std::vector<std::string> report_lines();

// The state the next time step reads before it recomputes it (gate, weir and culvert discharges
// with their derivatives, the culverts' relaxed discharge), flattened in a fixed order.
long state_size();
std::vector<float> state_values();
void set_state_values(const std::vector<float>& v);

}  // namespace tqr::structhooks
