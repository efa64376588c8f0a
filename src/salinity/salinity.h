// Salinity transport: settings and cards, boundary records, initial field, boundary values and
// the boundary conditions of the salinity equation. Temperature (temperature/temperature.h) is
// the twin; both are served by the scalar-transport code of salinity/scalar_twin.h.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "utilities/array.h"

namespace tqr {

// One salinity boundary record: one per open-boundary string, in the order the card file gives
// the strings (scalar::boundary_strings).
struct SAL_DRIVER {
  int nbndcells = 0;
  Array1<int> cells;       // (nbndcells) active cells of the string
  Array1<int> faces;       // (nbndcells) open face of each cell
  int ntimes = 0;          // entries of the series; 0: constant record (salbnd kept)
  int inc = 1;             // search index into the series, never moves back
  float salbnd = 0.0f;     // boundary salinity now, ppt
  Array1<float> times;     // (ntimes) hours of model time
  Array1<float> salcurv;   // (ntimes) ppt
  Array1<float> salbnd0;   // (nbndcells) salinity of each cell at the start, ppt
  std::string salfile, salpath;  // dataset named by a boundary-block curve card
  bool endwarned = false;  // the series has been run past one of its ends (warned once)
  std::string source;      // the series file (and dataset path) the string's values come from
  int ibndstr = 0;         // the string's entry in the boundary module's list of every string
};

struct SAL_DEF {
  // Settings
  bool saltrans = false;
  std::string transplace;  // the switch card and where it stands: "CALC_... on line n of <file>"
  float salw = 35.0f;  // constant initial salinity, ppt
  int icsal = 1;       // initial field: 1 constant, 2 dataset, 3 scattered points
  std::string salicfile, salicpath, salscatfile;
  int maxitsal = 30;          // outer iterations per step; the initial fill runs 3 x as many
  float tolsal = 1.0e-5f;     // convergence tolerance of the step and of the initial fill
  float schmidtsal = 1.0f;    // face eddy viscosity / schmidtsal = diffusion coefficient
  std::vector<std::string> salcellstr;  // names given by the cell-string cards (kept only)

  // Fields (extent ncellsD)
  Array1<float> sal, sal1, sal2;  // now, previous level, two levels back (three-level runs)
  Array1<float> dsalx, dsaly;     // gradients
  Array1<float> susal;            // fixed source of the step's equation
  Array1<float> rssal;            // per-cell normalised residual of the last salinity solve
  Array1<float> salsave;          // the field at the start of the step (dry cells restored from it)
  Array1<float> salchange;        // change of the field solved for in an outer iteration (work space)

  // Scattered initial points: x, y (grid frame), value, cell id (-1 before located)
  int nsalpts = 0;
  Array2<float> salpts;  // (nsalpts, 4)

  // Boundary records
  int nsalstr = 0;
  Array1<SAL_DRIVER> salstr;

  // Open-boundary strings in card order, as (kind code 1..10, index within the kind), noted by
  // SAL_NOTE_BND_STRINGS after each boundary card. The salinity and temperature records follow
  // this order.
  std::vector<std::array<int, 2>> bndorder;
};
extern SAL_DEF g_sal;

void SAL_DEFAULT();
void SAL_CARDS(const std::string& card, bool& found);
void SAL_INIT();
void SAL_PRINT();
// The implicit salinity step: coefficients once, then outer iterations of the deferred
// convection correction and a solve until the residual is below tolsal after more than five
// iterations (or maxitsal); dry cells keep their values; residual log and step statistics.
void SAL_IMP();
// Step statistics line over the wet cells (mean, maximum and minimum with full-grid ids).
void SAL_STEP_STAT();

// Boundary block of the card file (from the line after its begin card, at most ten lines).
void SAL_BND_BLOCK();
// Notes, in card order, the open-boundary strings the boundary cards created since the last call
// (the card pass calls it after every card the boundary module is offered).
void SAL_NOTE_BND_STRINGS();
// The record of entry h of the boundary module's list of every string; null when none.
const SAL_DRIVER* SAL_RECORD_OF_STRING(int h);
// One new record at the end of salstr (nsalstr + 1).
void SALSTR_RESIZE();
// Builds salstr anew, one record per open-boundary string in card order, with its series.
void SAL_BC_INIT();
// Fills record isal + 1 for one string (file, path, cells, faces) and raises isal; a boundary
// file whose extension is none of "h5", "bid" and "2dm" fills nothing. A ".bid" or mesh (".2dm")
// string reads the series "<file>_sal_<isal + 1>.xys" beside its boundary file.
void SAL_BND_CHK(const std::string& file, const std::string& path, int n, const Array1<int>& cells,
                 const Array1<int>& faces, int& isal);
// Initial field through scattered points: the discrete Laplace equation with the points and the
// boundary cells fixed.
void SAL_LAPLACE();
void COEFFINITSAL();
void BOUNDINIT_SAL();
// Evaluates every record at the model time (series ends held, with a warning once per record).
void BNDSALEVAL();
// Dry cells, open boundary faces and structures in the assembled salinity equation.
void BOUND_SAL();

}  // namespace tqr
