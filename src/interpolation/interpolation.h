// Interpolation between cells, faces and nodes.
//
// Face fields have the shape of the grid's per-face arrays, (nfacemax, ncellsD), face slot
// first. Every interior face is stored twice, as slot k of cell i and as slot nbrface(k, i) of
// its neighbour; the routines here compute each face once, at the cell that owns it (kuface),
// and store the value in both slots.
#pragma once

#include "utilities/array.h"

namespace tqr {

struct INTERP_DEF {
  // Linear cell-to-face factor of every face: the weight of the neighbour, so that the face
  // value of cell i towards j is (1 - fintp) * phi(i) + fintp * phi(j). 0 on unused slots.
  Array2<float> fintp;
  // Cell-to-node weights of polygonal grids (nncellmax, nnodes).
  Array2<float> wcellnode;
};
extern INTERP_DEF g_interp;

// Start-up step: the cell-to-face factors and, on polygonal grids, the cell-to-node weights.
void INTERP_INIT();
// Allocates and fills fintp from the grid geometry.
void INTERP_COEF_CELL2FACE();
// Cell-to-node weights of polygonal grids. Column j of `w` (nncellmax, nnodes) holds the
// weights of the cells node2cell(1..nncell(j), j) at node j: active cells only (dummy cells get
// 0), summing to 1. A node that no active cell holds keeps a column of zeros.
//   INVAREA   1 / area: small cells weigh more (the weights the model uses)
//   INVDIST   distance from the node to the cell centre to the power -p
//   LSTSQRS   1 + lx*dx + ly*dy with least-squares multipliers of the centre offsets
void INTERP_COEF_CELL2NODE_INVAREA(int nnodes, const Array1<int>& nncell, int nncellmax,
                                   const Array2<int>& node2cell, int ncells, int ncellsD,
                                   const Array1<float>& areap, Array2<float>& w);
void INTERP_COEF_CELL2NODE_INVDIST(int nnodes, const Array1<int>& nncell, int nncellmax,
                                   const Array2<int>& node2cell, const Array1<float>& xnode,
                                   const Array1<float>& ynode, int ncells, int ncellsD,
                                   const Array1<float>& x, const Array1<float>& y, float power,
                                   Array2<float>& w);
void INTERP_COEF_CELL2NODE_LSTSQRS(int nnodes, const Array1<int>& nncell, int nncellmax,
                                   const Array2<int>& node2cell, const Array1<float>& xnode,
                                   const Array1<float>& ynode, int ncells, int ncellsD,
                                   const Array1<float>& x, const Array1<float>& y, Array2<float>& w);

// Value of a node without usable cells.
inline constexpr float kNodeFill = -999.0f;

// Cell field to the mesh nodes with wcellnode. Mode 1: every active cell counts. Any other mode:
// only the active cells flagged 1 in `cells` count (the caller's wet cells, extent at least
// ncells; a missing array stops the run), their weights renormalised; a node with no such cell
// (weight sum at most 1e-5) gets kNodeFill. A node that no active cell holds gets kNodeFill in
// both modes.
void INTERP_SCAL_CELL2NODE(const Array1<float>& cell, Array1<float>& node, int mode, const Array1<int>* cells);
// Both components of a cell vector to node vectors (2, nnodes).
void INTERP_VEC_CELL2NODE(const Array1<float>& u, const Array1<float>& v, Array2<float>& node,
                          int mode, const Array1<int>* cells);
// Node values to the active cells: the plain mean of each cell's corner nodes.
void INTERP_SCAL_NODE2CELL(const Array1<float>& node, Array1<float>& cell);
void INTERP_VEC_NODE2CELL(const Array2<float>& node, Array1<float>& u, Array1<float>& v);
// Node values to the faces of the active cells: the mean of each face's two end nodes.
void INTERP_SCAL_NODE2FACE(const Array1<float>& node, Array2<float>& face);

// Face values phik of the cell field phi, computed at each owned face and stored in both slots:
//   mode  0  linear
//   mode  1  linear between wet cells; the wet cell's value when one side is dry; the mean when
//            both are dry
//   mode  2  linear, except the cell's own value on faces to dry dummy cells
//   mode  3  linear between wet cells, 0 on faces that touch a dry cell
//   mode -1  linear between values extrapolated with the gradients (clipped to the two cell
//            values); needs the gradients
// Any other mode computes no face values. `iwet` holds the wet flags of the cells (extent
// ncellsD). With the gradients (dphix, dphiy) given and the skewness correction `skewcor` on, joint and polygonal faces then get a
// tangential correction (mode 0 takes every cell as wet there, the other modes follow the wet
// flags); joint faces stay between the two cell values. Slots that no owned face reaches keep their values.
void INTERP_SCAL_CELL2FACE(const Array1<int>& iwet, bool skewcor, const Array1<float>& phi, int mode,
                           Array2<float>& phik, const Array1<float>* dphix = nullptr,
                           const Array1<float>* dphiy = nullptr);
inline void INTERP_SCAL_CELL2FACE(const Array1<int>& iwet, bool skewcor, const Array1<float>& phi, int mode,
                                  Array2<float>& phik, const Array1<float>& dphix, const Array1<float>& dphiy) {
  INTERP_SCAL_CELL2FACE(iwet, skewcor, phi, mode, phik, &dphix, &dphiy);
}

// Face values (linear when the neighbour is wet, otherwise the cell's own value) and from them
// the Green-Gauss gradient (dphix, dphiy) of every active cell.
void INTERP2FACEGRAD(const Array1<int>& iwet, const Array1<float>& phi, Array1<float>& dphix, Array1<float>& dphiy,
                     Array2<float>& phik);

}  // namespace tqr
