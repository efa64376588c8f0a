// Telescoping explicit layout: neighbours and faces by slot, the numbered x and y faces with their
// cells, widths and neighbouring faces, the cross stencils and face classes, the level-gradient
// partners and weights, the ghost pairs, the starting level, and the extrapolation pairs of the
// water-level string cells. Built once, serially, in ascending cell and face order, from the
// grid the reader left in g_geo.
#include <algorithm>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "explicit/explicit.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "meteorological/met.h"
#include "steering/wave_fields.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

namespace {

bool dummy(int c) { return c > g_geo.ncells; }

// First and second slot of each side: 1 north, 2 east, 3 south, 4 west.
constexpr int first_slot(int side) { return 2 * side - 1; }

// Last neighbour of a side: the second when that slot is filled, else the first.
int last_nbr(int side, int c) {
  const EXP_DEF& e = g_exp;
  const int s = e.cellnbr(2 * side, c);
  return s != 0 ? s : e.cellnbr(2 * side - 1, c);
}
int first_nbr(int side, int c) { return g_exp.cellnbr(first_slot(side), c); }
// Last face of a side: the second when that slot holds a face, else the first.
int last_face(int side, int c) {
  const EXP_DEF& e = g_exp;
  const int s = e.cellface(2 * side, c);
  return s != 0 ? s : e.cellface(2 * side - 1, c);
}
int first_face(int side, int c) { return g_exp.cellface(first_slot(side), c); }

// The face in `side`'s first slot of the first neighbour of `c` on side `nside`; `f` when that
// neighbour is a dummy cell.
int face_of_nbr(int nside, int c, int side, int f) {
  const int n = first_nbr(nside, c);
  return (n <= 0 || dummy(n)) ? f : first_face(side, n);
}

void face_arrays(int nf, Array2<int>& cell, Array2<int>& nbr, Array1<float>& width, Array1<char>& bnd,
                 Array1<char>& wet, Array2<int>& stencil, Array2<float>& gradwt, Array1<char>& coarse,
                 Array1<float>& q, Array1<float>& qold, Array1<float>& vel, Array2<float>& mom2,
                 Array1<float>& mom1, Array1<float>& cflux) {
  cell.resize_bounds(1, 4, 0, nf, 0);
  nbr.resize_bounds(1, 4, 0, nf, 0);
  stencil.resize_bounds(1, 8, 0, nf, 0);
  gradwt.resize_bounds(1, 4, 0, nf, 0.0f);
  mom2.resize_bounds(1, 2, 0, nf, 0.0f);
  for (Array1<float>* a : {&width, &q, &qold, &vel, &mom1, &cflux}) a->resize_bounds(0, nf, 0.0f);
  bnd.resize_bounds(0, nf, 0);
  coarse.resize_bounds(0, nf, 0);
  wet.resize_bounds(0, nf, 1);
}

// Neighbours by slot from the faces the reader sorted by side (1 north, 2 east, 3 south, 4 west).
void neighbours_by_slot() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  e.cellnbr.resize(8, n, 0);
  for (int c = 1; c <= n; ++c) {
    int count[5] = {0, 0, 0, 0, 0};
    for (int k = 1; k <= g.nfacemax; ++k) {
      const int d = g.idirface(k, c);
      if (d < 1 || d > 4 || g.cell2cell(k, c) <= 0) continue;
      if (count[d] < 2) e.cellnbr(2 * d - 1 + count[d], c) = g.cell2cell(k, c);
      ++count[d];
    }
    for (int d = 1; d <= 4; ++d)
      if (count[d] < 1 || count[d] > 2) {
        static const char* kSide[5] = {"", "north", "east", "south", "west"};
        DIAG_PRINT_ERROR("The telescoping grid cannot be laid out for the explicit solver",
                         "  Cell " + fmt::I0(CELL_ID(g_geo, c)) + " has " +
                             fmt::I0(count[d]) + " faces on its " + kSide[d] + " side",
                         "  A side has one face, or two towards two smaller cells");
      }
  }
}

// Faces of one direction. Slots: own first and second (west or south), the far side's first
// (east or north, the ghost face), and the near slots of the neighbour (east or north pair).
// `lo` is 7 for x faces, 5 for y faces; `far` 3 or 1; `size` dy for x faces, dx for y faces.
int count_faces(int lo, int far) {
  const EXP_DEF& e = g_exp;
  int nf = 0;
  for (int c = 1; c <= g_geo.ncells; ++c) {
    if (e.cellnbr(lo, c) > 0) ++nf;
    if (e.cellnbr(lo + 1, c) > 0) ++nf;
    if (dummy(e.cellnbr(far, c))) ++nf;
  }
  return nf;
}

void create_faces(int lo, int far, const Array1<float>& size, Array2<int>& cell, Array1<float>& width,
                  Array1<char>& bnd) {
  EXP_DEF& e = g_exp;
  const int ncells = g_geo.ncells;
  int f = 0;
  for (int c = 1; c <= ncells; ++c) {
    for (int s = lo; s <= lo + 1; ++s) {
      const int n = e.cellnbr(s, c);
      if (n <= 0) continue;
      ++f;
      cell(1, f) = c;
      cell(2, f) = n;
      width(f) = std::min(size(c), size(n));
      e.cellface(s, c) = f;
      bnd(f) = dummy(n) ? 1 : 0;
      if (dummy(n)) continue;
      if (s == lo) {
        if (e.cellnbr(far, n) == c) e.cellface(far, n) = f;
        if (e.cellnbr(far + 1, n) == c) e.cellface(far + 1, n) = f;
      } else {
        e.cellface(far, n) = f;  // c is the single far-side neighbour of the smaller cell n
      }
    }
    const int n = e.cellnbr(far, c);
    if (dummy(n)) {
      ++f;
      cell(1, f) = n;
      cell(2, f) = c;
      bnd(f) = 1;
      width(f) = std::min(size(c), size(n));
      e.cellface(far, c) = f;
    }
  }
}

// Neighbouring faces along the face normal: far slots of the owner-side cell 1, near slots of
// cell 2; a boundary face whose cell 1 is the dummy cell has none.
void neighbour_faces(int nf, int far, int lo, const Array2<int>& cell, const Array1<char>& bnd,
                     Array2<int>& nbr) {
  const EXP_DEF& e = g_exp;
  for (int f = 1; f <= nf; ++f) {
    for (int k = 1; k <= 4; ++k) nbr(k, f) = 0;
    const int a = cell(1, f), b = cell(2, f);
    if (dummy(a)) continue;
    nbr(1, f) = e.cellface(far, a);
    nbr(2, f) = e.cellface(far + 1, a);
    if (bnd(f)) continue;
    nbr(3, f) = e.cellface(lo, b);
    nbr(4, f) = e.cellface(lo + 1, b);
  }
}

}  // namespace

void INITIALIZE_FLOW_ARRAYS_TEL() {
  EXP_DEF& e = g_exp;
  FLOW_DEF& fl = g_flow;
  GEO_DEF& g = g_geo;
  const int n = g.ncells, nD = g.ncellsD;

  // 1. Ghost pairs; a dummy cell takes the sizes of its active cell.
  {
    std::vector<int> rows;
    for (int c = 1; c <= n; ++c)
      for (int k = 1; k <= g.nfacemax; ++k) {
        const int d = g.cell2cell(k, c);
        if (dummy(d)) rows.insert(rows.end(), {c, d});
      }
    e.nghostpair = static_cast<int>(rows.size() / 2);
    e.ghostpair.clear();
    if (e.nghostpair > 0) e.ghostpair.resize(2, e.nghostpair, 0);
    for (int k = 1; k <= e.nghostpair; ++k) {
      e.ghostpair(1, k) = rows[static_cast<size_t>(2 * k - 2)];
      e.ghostpair(2, k) = rows[static_cast<size_t>(2 * k - 1)];
    }
    for (int k = 1; k <= e.nghostpair; ++k) {
      g.dx(e.ghostpair(2, k)) = g.dx(e.ghostpair(1, k));
      g.dy(e.ghostpair(2, k)) = g.dy(e.ghostpair(1, k));
    }
  }

  // 2, 3. Neighbours and faces by slot.
  neighbours_by_slot();
  e.cellface.resize(8, n, 0);

  // 4, 5. x faces: west slots 7 and 8, east ghost slot 3; widths from dy.
  e.nfacesx = count_faces(7, 3);
  face_arrays(e.nfacesx, e.facecellx, e.facenbrx, e.facewidthx, e.facebndx, e.facewetx, e.xstencil,
              e.xgradwt, e.xcoarsew, e.qfx, e.qfxold, e.ufx, e.momfxx, e.momfxy, e.cfluxx);
  create_faces(7, 3, g.dy, e.facecellx, e.facewidthx, e.facebndx);
  // 6. y faces: south slots 5 and 6, north ghost slot 1; widths from dx.
  e.nfacesy = count_faces(5, 1);
  face_arrays(e.nfacesy, e.facecelly, e.facenbry, e.facewidthy, e.facebndy, e.facewety, e.ystencil,
              e.ygradwt, e.ycoarses, e.qfy, e.qfyold, e.vfy, e.momfyy, e.momfyx, e.cfluxy);
  create_faces(5, 1, g.dx, e.facecelly, e.facewidthy, e.facebndy);
  // Faces along the water-level strings, marked by the activity set-up.
  e.facestrx.resize_bounds(0, e.nfacesx, 0);
  e.facestry.resize_bounds(0, e.nfacesy, 0);

  // 7. Neighbouring faces.
  neighbour_faces(e.nfacesx, 3, 7, e.facecellx, e.facebndx, e.facenbrx);
  neighbour_faces(e.nfacesy, 1, 5, e.facecelly, e.facebndy, e.facenbry);

  // 8. Cross stencils.
  EXP_STENCILS_TEL();

  // 9. West and south faces of the single water-level string cells on the grid's edge.
  {
    std::vector<int> wx, wy;
    const BND_DEF& b = g_bnd;
    for (int s = 1; s <= b.nhstr; ++s)
      for (const int c : exp_string_cells(b.h_str(s).cells, b.h_str(s).nbndcells)) {
        if (c < 1 || c > n) continue;
        if (dummy(e.cellnbr(7, c))) wx.push_back(e.cellface(7, c));
        if (dummy(e.cellnbr(5, c))) wy.push_back(e.cellface(5, c));
      }
    e.nwsefacex = static_cast<int>(wx.size());
    e.nwsefacey = static_cast<int>(wy.size());
    e.wsefacex.clear();
    e.wsefacey.clear();
    if (e.nwsefacex > 0) e.wsefacex.resize(e.nwsefacex, 0);
    if (e.nwsefacey > 0) e.wsefacey.resize(e.nwsefacey, 0);
    for (int k = 1; k <= e.nwsefacex; ++k) {
      const int f = wx[static_cast<size_t>(k - 1)];
      e.wsefacex(k) = f;
      e.facenbrx(1, f) = e.cellface(3, e.facecellx(1, f));
      e.facenbrx(2, f) = 0;
    }
    for (int k = 1; k <= e.nwsefacey; ++k) {
      const int f = wy[static_cast<size_t>(k - 1)];
      e.wsefacey(k) = f;
      e.facenbry(1, f) = e.cellface(1, e.facecelly(1, f));
      e.facenbry(2, f) = 0;
    }
  }

  // 10. Face discharges and velocities start at rest (face_arrays set them to 0).

  // 11, 12. Cell arrays and the starting level: the datum or the initial condition's level, and a
  // film of 0.9 hdryexp where less water stands.
  e.etanew.clear();
  e.etanew.resize(nD, 0.0f);
  e.rhorel.clear();
  e.rhorel.resize(nD, 1.0f);
  fl.eta.resize(nD, 0.0f);
  fl.eta.fill(0.0f);
  EXP_IC_LEVEL(fl.eta);
  fl.iwet.resize(nD, 1);
  fl.iwet.fill(1);
  // The water the film adds (beyond what the level held over the bed) is booked apart, for the
  // end-of-run total of the depth film.
  const float film = 0.9f * e.hdryexp;
  e.startfilm = 0.0;
  for (int c = 1; c <= n; ++c) {
    if (fl.eta(c) - g.zb(c) <= film) {
      const double held = std::max(0.0, static_cast<double>(fl.eta(c)) - g.zb(c));
      fl.eta(c) = static_cast<float>(static_cast<double>(g.zb(c)) + static_cast<double>(film));
      e.startfilm += (static_cast<double>(fl.eta(c)) - g.zb(c) - held) * g.dx(c) * g.dy(c);
    }
    e.etanew(c) = fl.eta(c);
  }
  // 13. Ghost cells take the level and bed of their active cell.
  for (int k = 1; k <= e.nghostpair; ++k) {
    const int a = e.ghostpair(1, k), d = e.ghostpair(2, k);
    fl.eta(d) = fl.eta(a);
    e.etanew(d) = e.etanew(a);
    g.zb(d) = g.zb(a);
  }
  // 14. Forcing fields the momentum kernels read also in runs without that forcing.
  for (Array1<float>* a : {&g_met.pressatm, &g_wave.wavestrx, &g_wave.wavestry, &g_met.tauwindx,
                           &g_met.tauwindy})
    if (!a->allocated()) a->resize(nD, 0.0f);

  // 15. Cell classes.
  {
    std::vector<int> reg, irr;
    for (int c = 1; c <= n; ++c) {
      const bool regular = e.cellnbr(2, c) == 0 && e.cellnbr(4, c) == 0 && e.cellnbr(6, c) == 0 &&
                           e.cellnbr(8, c) == 0;
      (regular ? reg : irr).push_back(c);
    }
    e.nregcell = static_cast<int>(reg.size());
    e.nirrcell = static_cast<int>(irr.size());
    e.regcell.clear();
    e.irrcell.clear();
    if (e.nregcell > 0) e.regcell.resize(e.nregcell, 0);
    if (e.nirrcell > 0) e.irrcell.resize(e.nirrcell, 0);
    for (int k = 1; k <= e.nregcell; ++k) e.regcell(k) = reg[static_cast<size_t>(k - 1)];
    for (int k = 1; k <= e.nirrcell; ++k) e.irrcell(k) = irr[static_cast<size_t>(k - 1)];
  }

  // 16, 17. Face classes and slot tables; level-gradient partners and weights.
  EXP_FACE_CLASSES_TEL();
  EXP_GRADIENT_INDEXES_TEL();
}

void EXP_STENCILS_TEL() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  e.xstencil.fill(0);
  e.ystencil.fill(0);
  auto set = [](Array2<int>& st, int f, int a17, int a28, int a35, int a46) {
    st(1, f) = st(7, f) = a17;
    st(2, f) = st(8, f) = a28;
    st(3, f) = st(5, f) = a35;
    st(4, f) = st(6, f) = a46;
  };

  // x faces; sides 1 north, 2 east, 3 south, 4 west.
  for (int f = 1; f <= e.nfacesx; ++f) {
    if (e.facebndx(f)) continue;
    const int E = e.facecellx(1, f), W = e.facecellx(2, f);
    Array2<int>& st = e.xstencil;
    if (g.dx(E) > 1.1f * g.dx(W)) {  // E coarser
      if (e.cellface(3, W) == e.cellface(8, E)) {
        const int nW = last_nbr(1, W);
        set(st, f, first_face(1, E), last_face(1, W), dummy(nW) ? f : last_face(2, nW),
            e.cellface(7, E));
      } else {
        set(st, f, first_face(1, E), last_face(1, W), e.cellface(8, E), face_of_nbr(3, W, 2, f));
        st(7, f) = first_face(3, E);
      }
    } else if (g.dx(W) > 1.1f * g.dx(E)) {  // W coarser
      if (e.cellface(3, W) == e.cellface(7, E)) {
        set(st, f, first_face(1, E), last_face(1, W), face_of_nbr(1, E, 4, f), e.cellface(4, W));
      } else {
        set(st, f, first_face(1, E), last_face(1, W), e.cellface(3, W), face_of_nbr(3, W, 2, f));
        st(8, f) = first_face(3, W);
      }
    } else {  // equal
      int a35 = f, a46 = f;
      const int nE = first_nbr(1, E), nW = last_nbr(1, W);
      if (!dummy(nE) && !dummy(nW)) {
        a35 = first_face(4, nE);
        st(3, f) = nE == nW ? last_face(2, nE) : first_face(4, nE);
      } else {
        st(3, f) = f;
      }
      const int sE = first_nbr(3, E), sW = first_nbr(3, W);
      int a6 = f;
      if (!dummy(sE) && !dummy(sW)) {
        a46 = first_face(2, sW);
        a6 = last_nbr(3, E) == sW ? last_face(4, sW) : first_face(2, sW);
      }
      st(1, f) = st(7, f) = first_face(1, E);
      st(2, f) = st(8, f) = last_face(1, W);
      st(5, f) = a35;
      st(4, f) = a46;
      st(6, f) = a6;
    }
  }

  // y faces: the x picture turned a quarter turn clockwise (E to S, W to N, north to east, east to
  // south, south to west, west to north), with the four differences of the y rules.
  for (int f = 1; f <= e.nfacesy; ++f) {
    if (e.facebndy(f)) continue;
    const int N = e.facecelly(1, f), S = e.facecelly(2, f);
    Array2<int>& st = e.ystencil;
    if (g.dy(N) > 1.1f * g.dy(S)) {  // N coarser
      if (e.cellface(5, N) == e.cellface(1, S)) {
        set(st, f, first_face(2, S), last_face(2, N), face_of_nbr(2, S, 1, f), e.cellface(6, N));
      } else {
        set(st, f, first_face(2, S), last_face(2, N), e.cellface(5, N), face_of_nbr(4, N, 3, f));
        st(8, f) = first_face(4, N);
      }
    } else if (g.dx(S) > 1.1f * g.dx(N)) {  // S coarser
      if (e.cellface(5, N) == e.cellface(2, S)) {
        set(st, f, first_face(2, S), last_face(2, N), face_of_nbr(2, S, 1, f), face_of_nbr(4, N, 3, f));
      } else {
        set(st, f, first_face(2, S), last_face(2, N), e.cellface(2, S), face_of_nbr(4, N, 3, f));
        st(7, f) = last_face(4, S);
      }
    } else {  // equal
      int a35 = f, a46 = f;
      const int eS = first_nbr(2, S), eN = last_nbr(2, N);
      if (!dummy(eS) && !dummy(eN)) {
        a35 = first_face(1, eS);
        st(3, f) = eS == eN ? last_face(3, eS) : first_face(1, eS);
      } else {
        st(3, f) = f;
      }
      const int wN = first_nbr(4, N), wS = last_nbr(4, S);
      int a6 = f;
      if (!dummy(wN) && !dummy(wS)) {
        a46 = first_face(3, wN);
        a6 = wS == wN ? last_face(1, wN) : first_face(3, wN);
      }
      st(1, f) = st(7, f) = first_face(2, S);
      st(2, f) = st(8, f) = last_face(2, N);
      st(5, f) = a35;
      st(4, f) = a46;
      st(6, f) = a6;
    }
  }
}

void EXP_FACE_CLASSES_TEL() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  auto classify = [](int nf, const Array2<int>& cell, const Array2<int>& nbr, const Array2<int>& st,
                     const Array1<float>& size, Array1<int>& reg, int& nreg, Array1<int>& irr, int& nirr) {
    std::vector<int> r, q;
    for (int f = 1; f <= nf; ++f) {
      const float a = size(cell(1, f)), b = size(cell(2, f));
      const bool regular = nbr(2, f) == 0 && nbr(4, f) == 0 && st(1, f) == st(7, f) &&
                           st(2, f) == st(8, f) && st(3, f) == st(5, f) && st(4, f) == st(6, f) &&
                           0.9f * b < a && a < 1.1f * b;
      (regular ? r : q).push_back(f);
    }
    nreg = static_cast<int>(r.size());
    nirr = static_cast<int>(q.size());
    reg.clear();
    irr.clear();
    if (nreg > 0) reg.resize(nreg, 0);
    if (nirr > 0) irr.resize(nirr, 0);
    for (int k = 1; k <= nreg; ++k) reg(k) = r[static_cast<size_t>(k - 1)];
    for (int k = 1; k <= nirr; ++k) irr(k) = q[static_cast<size_t>(k - 1)];
  };
  classify(e.nfacesx, e.facecellx, e.facenbrx, e.xstencil, g.dx, e.regfacex, e.nregfacex, e.irrfacex,
           e.nirrfacex);
  classify(e.nfacesy, e.facecelly, e.facenbry, e.ystencil, g.dy, e.regfacey, e.nregfacey, e.irrfacey,
           e.nirrfacey);

  // Which east (north) face of the coarser west (south) cell an irregular face is.
  e.irrxslot.clear();
  e.irryslot.clear();
  if (e.nirrfacey > 0) e.irryslot.resize(e.nirrfacey, 1);
  if (e.nirrfacex > 0) e.irrxslot.resize(e.nirrfacex, 1);
  for (int k = 1; k <= e.nirrfacey; ++k) {
    const int f = e.irrfacey(k), N = e.facecelly(1, f), S = e.facecelly(2, f);
    if (g.dy(S) > 1.1f * g.dy(N)) {
      const int gsouth = e.facenbry(3, f);
      e.irryslot(k) = e.facenbry(1, gsouth) == f ? 1 : 2;
    }
  }
  for (int k = 1; k <= e.nirrfacex; ++k) {
    const int f = e.irrfacex(k), E = e.facecellx(1, f), W = e.facecellx(2, f);
    if (g.dx(W) > 1.1f * g.dx(E)) {
      const int gwest = e.facenbrx(3, f);
      e.irrxslot(k) = e.facenbrx(1, gwest) == f ? 1 : 2;
    }
  }
}

void EXP_GRADIENT_INDEXES_TEL() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  std::vector<std::string> problems;
  const bool trace = g_diag.debugmode;

  // Weights on the coarse side from its neighbours p1, p2 on the side of the smaller cell;
  // `wc` is the coarse cell's row of the weights, `swap` puts p2 before p1 as partner 3.
  auto coarse_side = [](Array2<int>& cell, Array2<float>& wt, int f, int wc, int p1, int p2, bool swap) {
    if (dummy(p1)) {
      wt(wc, f) = 1.0f;
      wt(3, f) = wt(4, f) = 0.0f;
      cell(3, f) = cell(4, f) = p1;
    } else if (p2 == 0) {
      wt(wc, f) = 0.75f;
      wt(3, f) = 0.25f;
      wt(4, f) = 0.0f;
      cell(3, f) = cell(4, f) = p1;
    } else {
      wt(wc, f) = 0.75f;
      wt(3, f) = wt(4, f) = 0.125f;
      cell(3, f) = swap ? p2 : p1;
      cell(4, f) = swap ? p1 : p2;
    }
  };

  for (int f = 1; f <= e.nfacesx; ++f) {
    if (e.facebndx(f)) continue;
    const int E = e.facecellx(1, f), W = e.facecellx(2, f);
    if (0.9f * g.dy(E) <= g.dy(W) && g.dy(W) <= 1.1f * g.dy(E)) {
      e.xgradwt(1, f) = e.xgradwt(2, f) = 1.0f;
      e.xgradwt(3, f) = e.xgradwt(4, f) = 0.0f;
      e.facecellx(3, f) = W;
      e.facecellx(4, f) = E;
    } else if (g.dy(W) > 1.1f * g.dy(E)) {
      e.xcoarsew(f) = 1;
      if (e.cellnbr(3, W) == E) {
        e.xgradwt(1, f) = 1.0f;
        coarse_side(e.facecellx, e.xgradwt, f, 2, e.cellnbr(1, W), e.cellnbr(2, W), true);
      } else if (e.cellnbr(4, W) == E) {
        e.xgradwt(1, f) = 1.0f;
        coarse_side(e.facecellx, e.xgradwt, f, 2, e.cellnbr(5, W), e.cellnbr(6, W), false);
      } else {
        problems.push_back("problem with grid indexing, xface i = ," + fmt::I0(f));
      }
    } else {
      e.xcoarsew(f) = 0;
      if (e.cellnbr(8, E) == W) {
        e.xgradwt(2, f) = 1.0f;
        coarse_side(e.facecellx, e.xgradwt, f, 1, e.cellnbr(1, E), e.cellnbr(2, E), false);
      } else if (e.cellnbr(7, E) == W) {
        e.xgradwt(2, f) = 1.0f;
        coarse_side(e.facecellx, e.xgradwt, f, 1, e.cellnbr(5, E), e.cellnbr(6, E), false);
      } else {
        problems.push_back("problem with grid indexing, xface i = ," + fmt::I0(f));
      }
    }
  }

  for (int f = 1; f <= e.nfacesy; ++f) {
    if (e.facebndy(f)) continue;
    const int N = e.facecelly(1, f), S = e.facecelly(2, f);
    e.ycoarses(f) = 1;
    // The heights dy decide on y faces too (equal to dx on square cells).
    if (0.9f * g.dy(N) <= g.dy(S) && g.dy(S) <= 1.1f * g.dy(N)) {
      e.ygradwt(1, f) = e.ygradwt(2, f) = 1.0f;
      e.ygradwt(3, f) = e.ygradwt(4, f) = 0.0f;
      e.facecelly(3, f) = e.facecelly(4, f) = e.cellnbr(3, N);
    } else if (g.dy(S) < 0.9f * g.dy(N)) {
      e.ycoarses(f) = 0;
      const bool tr = trace && f == 569;
      if (tr) console_line("A " + std::string(e.ycoarses(f) ? "T" : "F"));
      if (e.cellnbr(6, N) == S) {
        e.ygradwt(2, f) = 1.0f;
        const int p1 = e.cellnbr(7, N), p2 = e.cellnbr(8, N);
        if (tr && dummy(p1)) console_line("B ");
        coarse_side(e.facecelly, e.ygradwt, f, 1, p1, p2, false);
        if (tr && !dummy(p1) && p2 == 0)
          console_line("AA " + fmt::I0(e.facecelly(3, f)) + " " + fmt::I0(e.facecelly(4, f)));
        if (tr && !dummy(p1) && p2 != 0) console_line("C ");
      } else if (e.cellnbr(5, N) == S) {
        if (tr) console_line("D ");
        e.ygradwt(2, f) = 1.0f;
        coarse_side(e.facecelly, e.ygradwt, f, 1, e.cellnbr(3, N), e.cellnbr(4, N), true);
      } else {
        problems.push_back("probelm with grid indexing, yface i = ," + fmt::I0(f));
      }
    } else {
      if (e.cellnbr(1, S) == N) {
        e.ygradwt(1, f) = 1.0f;
        coarse_side(e.facecelly, e.ygradwt, f, 2, e.cellnbr(7, S), e.cellnbr(8, S), true);
      } else if (e.cellnbr(2, S) == N) {
        e.ygradwt(1, f) = 1.0f;
        coarse_side(e.facecelly, e.ygradwt, f, 2, e.cellnbr(3, S), e.cellnbr(4, S), false);
      } else {
        problems.push_back("probelm with grid indexing, yface i = ," + fmt::I0(f));
      }
    }
  }

  // A face without partners or weights would still be stepped by the momentum kernel: report
  // every such face, then stop.
  if (!problems.empty()) {
    for (const std::string& p : problems) console_line(p);
    DIAG_PRINT_ERROR("The neighbour lists of the telescoping grid disagree",
                     "  " + fmt::I0(static_cast<long long>(problems.size())) +
                         " faces have no level-gradient partners (listed above)");
  }
}

void INITIALIZE_EXTRAPOLATIONS_CWR_TEL() {
  EXP_DEF& e = g_exp;
  const BND_DEF& b = g_bnd;
  const int n = g_geo.ncells;
  e.nextn = e.nexte = e.nexts = e.nextw = 0;
  for (Array2<int>* t : {&e.iextn, &e.iexte, &e.iexts, &e.iextw}) t->clear();
  if (b.nhstr < 1 && b.nthstr < 1 && b.nmhstr < 1) return;
  const std::vector<std::vector<int>> strings = exp_level_string_cells(false);
  std::vector<int> rn, re, rs, rw;
  for (const std::vector<int>& cells : strings)
    for (const int c : cells) {
      if (c < 1 || c > n) continue;
      if (dummy(e.cellnbr(1, c))) rn.insert(rn.end(), {e.cellface(1, c), e.cellface(5, c)});
      if (dummy(e.cellnbr(3, c))) re.insert(re.end(), {e.cellface(3, c), e.cellface(7, c)});
      if (dummy(e.cellnbr(5, c))) rs.insert(rs.end(), {e.cellface(5, c), e.cellface(1, c)});
      if (dummy(e.cellnbr(7, c))) rw.insert(rw.end(), {e.cellface(7, c), e.cellface(3, c)});
    }
  auto table = [](const std::vector<int>& rows, Array2<int>& t, int& count) {
    count = static_cast<int>(rows.size() / 2);
    t.resize(count, 2, 0);
    for (int r = 1; r <= count; ++r) {
      t(r, 1) = rows[static_cast<size_t>(2 * r - 2)];
      t(r, 2) = rows[static_cast<size_t>(2 * r - 1)];
    }
  };
  table(rn, e.iextn, e.nextn);
  table(re, e.iexte, e.nexte);
  table(rs, e.iexts, e.nexts);
  table(rw, e.iextw, e.nextw);
}

}  // namespace tqr
