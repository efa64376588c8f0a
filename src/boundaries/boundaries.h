// Boundary conditions: boundary cards and blocks, initialisation and summary.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

// One node string of a polygonal mesh: its node ids in file order.
struct NODESTR_TYPE {
  int nnode = 0;
  Array1<int> inode;
};

// One entry of the list of every open-boundary string: the string's active cells and, for each,
// the local face of its open side (whose neighbour is the dummy cell outside the boundary).
struct BND_TYPE {
  int idnum = 0;      // id of the string in its boundary identity file
  int idtype = 0;     // boundary type code 1..10
  int nbndcells = 0;
  Array1<int> cells;  // (nbndcells) active cells
  Array1<int> faces;  // (nbndcells) open face of each cell
};

// One flux (river) string: its open faces and the ramped discharge it must carry into the domain.
struct Q_TYPE {
  int idnum = 0;
  int ncells = 0;
  Array1<int> cells;  // (ncells) active cells
  Array1<int> faces;  // (ncells) open face of each cell
  float qflux = 0.0f;  // specified discharge, m3/s
};

// ---- Water-level string records as far as the hot start resets their ramp start (added ahead
// of the boundary module; same names and meanings as there) ----
struct WSE_STR_RECORD {
  int nbndcells = 0;
  Array1<int> cells, faces;  // (nbndcells)
  Array1<float> wsebnd0;     // (nbndcells) ramp start water level, m
};
struct WSEVEL_STR_RECORD : WSE_STR_RECORD {
  Array1<float> ubnd0, vbnd0;  // (nbndcells) ramp start velocity, m/s, grid axes
};
using TH_TYPE = WSE_STR_RECORD;
using H_TYPE = WSE_STR_RECORD;
using MH_TYPE = WSE_STR_RECORD;
using NH_TYPE = WSE_STR_RECORD;
using NTH_TYPE = WSE_STR_RECORD;
using MHV_TYPE = WSEVEL_STR_RECORD;
using NHV_TYPE = WSEVEL_STR_RECORD;
using NTHV_TYPE = WSEVEL_STR_RECORD;

struct BND_DEF {
  // Node strings of the polygonal mesh file (filled by READ_2DM, counted up from nnodestr).
  int nnodestr = 0;
  Array1<NODESTR_TYPE> nodestr;
  // All open-boundary strings of every type, filled by the boundary set-up.
  int nbndstr = 0;
  Array1<BND_TYPE> bnd_str;  // (nbndstr) every open-boundary string of every type
  // Closed boundary faces: the (cell, face) pairs whose dummy neighbour no string uses, in
  // increasing cell order and, within a cell, increasing face order.
  int nbndcf = 0;
  Array1<int> ibndcell, ibndface;  // (nbndcf)
  // Flux strings read by the end-of-step discharge check of the flow step.
  int nqstr = 0;
  Array1<Q_TYPE> q_str;  // (nqstr)

  // ---- Water-level strings by type (records above; filled by the boundary set-up) ----
  int nthstr = 0, nhstr = 0, nmhstr = 0, nmhvstr = 0, nnhstr = 0, nnhvstr = 0, nnthstr = 0,
      nnthvstr = 0;
  Array1<TH_TYPE> th_str;
  Array1<H_TYPE> h_str;
  Array1<MH_TYPE> mh_str;
  Array1<MHV_TYPE> mhv_str;
  Array1<NH_TYPE> nh_str;
  Array1<NHV_TYPE> nhv_str;
  Array1<NTH_TYPE> nth_str;
  Array1<NTHV_TYPE> nthv_str;
};
extern BND_DEF g_bnd;

void BND_DEFAULT();
void BND_CARDS(const std::string& card, bool& found);
void BND_INIT();
void BND_PRINT();

// Copies the value of every open-boundary cell to the dummy cell behind its open face.
void BNDCOPY2GHOST(Array1<float>& values);
// Sets the fluxes of the open faces of flux and cross-shore strings and through structures from
// the current boundary forcing.
void BNDFLUX();
// Evaluates the forcing of every open-boundary string at the current model time.
void BND_EVAL();
// Distributes the current discharge of every flux string over its open faces as face velocities.
void BNDRIVER_VEL();
// Boundary treatment of the assembled momentum equations: dry cells get u = v = 0, su = sv = 0
// and sp = spu = spv = -1; wet cells spu = spv = sp, then walls, open boundaries and structures.
void BOUND_UV();
// Boundary treatment of the assembled pressure-correction equation.
void BOUND_PP();

}  // namespace tqr
