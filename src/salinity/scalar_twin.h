// The scalar-transport code shared by salinity and temperature. A ScalarTwin names, through
// member pointers, the settings, fields and record fields of one twin, with its texts and its
// equation code; the routines below work on either twin through it.
#pragma once

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <type_traits>
#include <vector>

#include "boundaries/bnd_growth.h"
#include "boundaries/boundaries.h"
#include "derivatives/derivatives.h"
#include "schemes/conv_coef.h"
#include "schemes/defcorr.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "io/text_datasets.h"
#include "io/timeseries.h"
#include "io/voqa_datasets.h"
#include "modeldata/voqa_calls.h"
#include "salinity/scalar_lib.h"
#include "solvers/solvers.h"
#include "utilities/array_views.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr::scalar {

template <class Def, class Rec>
struct ScalarTwin {
  Def& d;
  int ieq;             // equation code of the linear solve
  const char* word;    // "salinity", "temperature"
  const char* Word;    // "Salinity", "Temperature"
  const char* unit;    // "ppt", "deg C"
  // Settings
  bool Def::*trans;
  std::string Def::*transplace;  // where the card that switched the transport on stands
  float Def::*w;
  int Def::*ic;
  std::string Def::*icfile;
  std::string Def::*icpath;
  std::string Def::*scatfile;
  int Def::*maxit;
  float Def::*tol;
  // Fields
  Array1<float> Def::*phi;
  Array1<float> Def::*phi1;
  Array1<float> Def::*phi2;
  Array1<float> Def::*dphix;
  Array1<float> Def::*dphiy;
  Array1<float> Def::*su;
  Array1<float> Def::*res;
  int Def::*npts;
  Array2<float> Def::*pts;
  // Records
  int Def::*nstr;
  Array1<Rec> Def::*str;
  float Rec::*bnd;
  Array1<float> Rec::*curv;
  Array1<float> Rec::*bnd0;
  // Series beside the boundary file: "<file><seriestag><n>.xys" for strings of a mesh file, and
  // of a ".bid" file when bidseries is set
  const char* seriestag;  // "_sal_"
  bool bidseries;
  // Texts
  const char* timesprop;     // "Sal_Times"
  const char* valuesprop;    // "Salinity"
  const char* mustspec;      // series missing in a model-data boundary group
  const char* bcproblem;     // a string whose boundary file fills no record
  const char* dsetcheck;     // initial dataset not read
  const char* scatnotfound;  // scatter file missing
  const char* scatcard;      // card line of that message
  const char* outside;       // a point outside the grid
  const char* fillhead;      // "Salinity Initial Condition"
  const char* iterhead;      // column heads of the fill's residual lines
  // Sources that follow the field within a step (added in every outer iteration), or none.
  void (*iteration_sources)(const Array1<float>& phi, Array1<float>& su) = nullptr;

  Array1<float>& field() const { return d.*phi; }
  Array1<float>& source() const { return d.*su; }
  Array1<Rec>& records() const { return d.*str; }
  int& count() const { return d.*nstr; }
};

// ------------------------------------------------------------------ records

template <class T>
void resize_records(const T& t) {
  grow_records(t.records(), t.count());
}

// Series of a record: n entries (times in hours). No entry gives a constant 0, one entry a
// constant of that value; otherwise the record is evaluated from the series.
template <class T, class Rec>
void set_series(const T& t, Rec& r, int n, Array1<float>& times, Array1<float>& values) {
  r.times = std::move(times);
  r.*t.curv = std::move(values);
  r.inc = 1;
  r.ntimes = 0;
  r.*t.bnd = 0.0f;
  if (n == 1) r.*t.bnd = (r.*t.curv)(1);
  else if (n > 1) r.ntimes = n;
}

// A boundary series of the twin's quantity as read: times increasing, values within the physical
// range of salinity (0 to 100 ppt) or of water temperature (-2 to 100 deg C). A series without
// entries stays allowed: it gives a constant 0.
template <class T>
void check_series(const T& t, const std::string& file, const std::string& path, int n, const Array1<float>& times,
                  const Array1<float>& values, int firstline) {
  const bool salinity = std::string(t.word) == "salinity";
  if (n == 0) return;  // no entry: a constant 0
  SERIES_CHECK(file, path, n, times, values, salinity ? 0.0 : -2.0, 100.0, t.word, firstline);
}

// Reads the series of one string from its group in a model-data boundary file into r. A missing
// file, group or times property stops with the twin's "must be specified" message; so does a
// values property shorter than the times.
template <class T, class Rec>
void read_group_series(const T& t, Rec& r, const std::string& file, const std::string& path) {
  const std::string f = rtrim(file), p = rtrim(path);
  auto stop = [&](const char* prop) {
    DIAG_PRINT_ERROR(t.mustspec, "  File " + f + ", group " + p + ", property " + prop);
  };
  VqId fid = -1, gid = -1;
  VqStatus st = 0;
  VQ_OPEN_FILE(f, true, fid, st);
  if (st < 0) stop(t.timesprop);
  VQ_OPEN_GROUP(fid, p, gid, st);
  if (st < 0) {
    VQ_CLOSE_FILE(fid, st);
    stop(t.timesprop);
  }
  auto close = [&] {
    VqStatus s = 0;
    VQ_CLOSE_GROUP(gid, s);
    VQ_CLOSE_FILE(fid, s);
  };
  int n = 0, nv = 0;
  VQ_GET_PROPERTY_NUMBER(gid, t.timesprop, n, st);
  if (st < 0 || n < 0) {
    close();
    stop(t.timesprop);
  }
  Array1<float> times, values;
  if (n > 0) {
    VQ_GET_PROPERTY_NUMBER(gid, t.valuesprop, nv, st);
    if (st < 0 || nv < n) {
      close();
      stop(t.valuesprop);
    }
    // The counts come from the file's own property sizes, so the reads fill what is sized.
    times.resize(n, 0.0f);
    values.resize(n, 0.0f);
    VqStatus s1 = 0, s2 = 0;
    VQ_READ_PROPERTY_FLOAT(gid, t.timesprop, n, times.data(), s1);
    VQ_READ_PROPERTY_FLOAT(gid, t.valuesprop, n, values.data(), s2);
    if (s1 < 0 || s2 < 0) {
      close();
      stop(s1 < 0 ? t.timesprop : t.valuesprop);
    }
  }
  close();
  check_series(t, f, p, n, times, values, 0);
  set_series(t, r, n, times, values);
}

// Whether a string of a boundary file with extension ext takes its series from a text file
// beside that file.
template <class T>
bool text_series_kind(const T& t, const std::string& ext) {
  return ext == "2dm" || (t.bidseries && ext == "bid");
}

// The series file of record `number` beside boundary file `file`: its folder and name, the
// twin's tag, the number and ".xys".
template <class T>
std::string series_file(const T& t, const std::string& file, int number) {
  std::string folder, name, e;
  FILEPARTS(rtrim(file), folder, name, e);
  return folder + rtrim(name) + t.seriestag + std::to_string(number) + ".xys";
}

// Reads the text series `series` into r.
template <class T, class Rec>
void read_text_series(const T& t, Rec& r, const std::string& series) {
  int count = 0;
  Array1<float> x, y;
  READ_XYS(series, count, x, y);
  // A series file without points gives no boundary value: stop rather than hold 0.
  if (count < 1)
    DIAG_PRINT_ERROR("Problem reading header of XYS file: ", series,
                     "  Line 1: the series holds " + std::to_string(count) + " points; at least one is needed");
  check_series(t, series, "", count, x, y, 2);
  set_series(t, r, std::max(count, 0), x, y);
  r.source = series;
}

// Cells and faces of a filled record.
template <class Rec>
void set_cells(Rec& r, int n, const Array1<int>& cells, const Array1<int>& faces) {
  n = std::max(0, std::min<int>(n, static_cast<int>(std::min(cells.size(), faces.size()))));
  r.nbndcells = n;
  r.cells.resize(n, 0);
  r.faces.resize(n, 0);
  for (int j = 1; j <= n; ++j) {
    r.cells(j) = cells(j);
    r.faces(j) = faces(j);
  }
}

// Builds the records anew, one per open-boundary string in the order of boundary_strings (card
// order), through chk (the twin's per-string routine); block records of the card pass are
// dropped with one warning.
template <class T, class Chk>
void build_records(const T& t, Chk chk) {
  if (t.count() > 0)
    DIAG_PRINT_WARNING(std::string(t.Word) + " boundary blocks of the card file have no effect",
                       std::string("  The ") + t.word + " boundary values are read beside each boundary string");
  const std::vector<BndString> strings = boundary_strings();
  const int n = static_cast<int>(strings.size());
  t.count() = n;
  t.records() = std::remove_reference_t<decltype(t.records())>(n);
  int filled = 0;
  for (const BndString& s : strings) {
    const int before = filled;
    // A series beside the boundary file that is not there: the stop names the file looked
    // for, the string's card and the card that asks for the series.
    if (text_series_kind(t, FILEEXT(rtrim(*s.file)))) {
      const std::string series = series_file(t, *s.file, filled + 1);
      if (!file_exists(series))
        DIAG_PRINT_ERROR(" Could not find file: " + series,
                         std::string("  The ") + t.word + " series (hours, " + t.unit + ") of boundary string " +
                             std::to_string(filled + 1) + ", " + string_card(s) + ", is read from it",
                         (t.d.*t.transplace).empty() ? std::string("  Needed with the transport on")
                                                     : "  Needed by " + t.d.*t.transplace);
    }
    chk(*s.file, *s.path, s.n, *s.cells, *s.faces, filled);
    if (filled == before + 1) t.records()(filled).ibndstr = s.ibndstr;
    else
      DIAG_PRINT_ERROR(t.bcproblem,
                       "  Boundary string " + std::to_string(before + 1) + ", " + string_card(s) +
                           ": no series is read for a boundary file " + rtrim(*s.file),
                       std::string("  Its file must end in .h5, .bid or .2dm (lower case)"));
  }
  if (filled != n) DIAG_PRINT_ERROR(t.bcproblem);
}

// ------------------------------------------------------------------ boundary evaluation

// Every record at the model time: forward search from the kept index, linear interpolation,
// the end value held outside the series (warned once per record); of two equal successive
// times the later entry counts.
template <class T>
void evaluate_records(const T& t) {
  const float th = g_time.timehrs;
  for (int r = 1; r <= t.count(); ++r) {
    auto& rec = t.records()(r);
    const int n = rec.ntimes;
    if (n <= 0) continue;
    const Array1<float>& tm = rec.times;
    const Array1<float>& cv = rec.*t.curv;
    while (rec.inc < n - 1 && tm(rec.inc + 1) <= th + 1.0e-20f) rec.inc += 1;
    if (th < tm(1) || th > tm(n)) {
      if (!rec.endwarned)
        DIAG_PRINT_WARNING("Model time " + fmt::F0(th, 3) + " hrs lies outside the " + t.word +
                               " boundary series of boundary string " + std::to_string(r),
                           "  The value at the nearer end of the series is used");
      rec.endwarned = true;
    }
    float v = 0.0f;
    if (th < tm(1)) {
      v = cv(1);
    } else if (th >= tm(n)) {
      v = cv(n);
    } else {
      const int i = rec.inc;
      const float den = tm(i + 1) - tm(i);
      if (!(den > 0.0f)) {
        v = cv(i + 1);
      } else {
        const float wt = std::clamp((th - tm(i)) / den, 0.0f, 1.0f);
        v = wt * cv(i + 1) + (1.0f - wt) * cv(i);
      }
    }
    rec.*t.bnd = v;
  }
}

// ------------------------------------------------------------------ boundary conditions

// Wet and dry cells of the assembled equation: a wet cell loses its coefficients towards dry
// neighbours; a dry cell takes the mean of its wet active neighbours (the dsxy-weighted mean of
// all its active neighbours when none is wet), with no source.
template <class T>
void wet_dry_rows(const T& t) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  Array1<float>& su = t.source();
  const int n = g.ncells;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const int nf = g.ncface(i);
    if (f.iwet(i) == 1) {
      for (int k = 1; k <= nf; ++k) f.acoef(k, i) *= static_cast<float>(f.iwet(g.cell2cell(k, i)));
      continue;
    }
    su(i) = 0.0f;
    if (nf <= 0) continue;
    int wet = 0;
    for (int k = 1; k <= nf; ++k) {
      const int c = g.cell2cell(k, i);
      if (c <= n) wet += f.iwet(c);
    }
    for (int k = 1; k <= nf; ++k) {
      const int c = g.cell2cell(k, i);
      f.acoef(k, i) = c > n ? 0.0f : (wet == 0 ? g.dsxy(k, i) : static_cast<float>(f.iwet(c)));
    }
    f.sp(i) = 0.0f;
  }
}

// One open face (cell c, face k): inflow (flux < 0) brings the ramped boundary value through
// the ghost cell as an explicit source with the coefficient moved to the diagonal; outflow or no
// flow copies the cell into the ghost. The face coefficient becomes 0.
template <class T>
void open_face(const T& t, int c, int k, float inflow_value) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  Array1<float>& phi = t.field();
  const int gh = g.cell2cell(k, c);
  if (f.flux(k, c) < 0.0f) {
    phi(gh) = inflow_value;
    t.source()(c) += phi(gh) * f.acoef(k, c);
    f.sp(c) -= f.acoef(k, c);
  } else {
    phi(gh) = phi(c);
  }
  f.acoef(k, c) = 0.0f;
}

// Open faces (cells, faces)(1..n) of one boundary string, with the ramped value of its record
// rec: ramp * value + (1 - ramp) * start value of the cell.
template <class T, class Rec>
void open_faces(const T& t, const Rec& rec, int n, const Array1<int>& cells, const Array1<int>& faces) {
  const GEO_DEF& g = g_geo;
  const float ramp = g_time.ramp;
  const float b = rec.*t.bnd;
  const Array1<float>& b0 = rec.*t.bnd0;
  n = std::min<int>(n, static_cast<int>(std::min(cells.size(), faces.size())));
  for (int j = 1; j <= n; ++j) {
    const int c = cells(j), k = faces(j);
    if (c < 1 || c > g.ncells || k < 1 || k > g.ncface(c)) continue;
    const float start = j <= b0.size() ? b0(j) : b;
    open_face(t, c, k, ramp * b + (1.0f - ramp) * start);
  }
}

// ------------------------------------------------------------------ initial field

// Fixed rows of the initial fill: dry cells at 0, no exchange of wet cells with dry ones, every
// boundary record's cells at its value, every point's cell at the point's value (the last point
// in a cell wins).
template <class T>
void fill_fixed_rows(const T& t) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  Array1<float>& phi = t.field();
  const int n = g.ncells, nfm = static_cast<int>(f.acoef.extent(1));
  // A fixed cell also takes its value at once: the relaxed solve would otherwise move it only
  // part of the way per iteration, and a dry cell (left out of the residual) would never get there.
  auto fix = [&](int i, float v) {
    for (int k = 1; k <= nfm; ++k) f.acoef(k, i) = 0.0f;
    f.sp(i) = -1.0f;
    f.su(i) = v;
    phi(i) = v;
  };
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (f.iwet(i) == 0) {
      fix(i, 0.0f);
    } else {
      for (int k = 1; k <= g.ncface(i); ++k)
        if (f.iwet(g.cell2cell(k, i)) == 0) f.acoef(k, i) = 0.0f;
    }
  }
  for (int r = 1; r <= t.count(); ++r) {
    const auto& rec = t.records()(r);
    for (int j = 1; j <= rec.nbndcells; ++j) {
      const int c = rec.cells(j);
      if (c >= 1 && c <= n) fix(c, rec.*t.bnd);
    }
  }
  const Array2<float>& p = t.d.*t.pts;
  for (int q = 1; q <= t.d.*t.npts; ++q) {
    const int c = static_cast<int>(p(q, 4));
    if (c >= 1 && c <= n) fix(c, p(q, 3));
  }
}

// Coefficient reset of the initial fill: the discrete Laplace equation on every active cell.
inline void fill_reset_rows() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const int n = g.ncells;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    f.su(i) = 0.0f;
    f.sp(i) = 0.0f;
    for (int k = 1; k <= g.ncface(i); ++k) f.acoef(k, i) = g.dsxy(k, i);
  }
}

// Smooth initial field through the scattered points of the twin's scatter file: points read and
// located, an inverse-distance first guess, then the Laplace fill with the points and the
// boundary cells fixed, at most 3 x maxit iterations.
template <class T, class Eval, class Reset, class Fixed>
void laplace_fill(const T& t, Eval eval, Reset reset, Fixed fixed) {
  const GEO_DEF& g = g_geo;
  const std::string file = rtrim(t.d.*t.scatfile);
  if (file.empty() || !file_exists(file)) DIAG_PRINT_ERROR(t.scatnotfound, file, t.scatcard);
  const std::vector<std::array<float, 3>> raw = read_scatter_points(file, t.word, 10000);
  const int np = static_cast<int>(raw.size());
  int& npts = t.d.*t.npts;
  Array2<float>& pts = t.d.*t.pts;
  npts = np;
  pts.resize(np, 4, 0.0f);
  const float a = g.gridangle * 0.017453292f, ca = std::cos(a), sa = std::sin(a);
  for (int p = 1; p <= np; ++p) {
    const float ex = raw[size_t(p - 1)][0] - g.xorigin, ey = raw[size_t(p - 1)][1] - g.yorigin;
    pts(p, 1) = ex * ca + ey * sa;
    pts(p, 2) = -ex * sa + ey * ca;
    pts(p, 3) = raw[size_t(p - 1)][2];
    pts(p, 4) = -1.0f;
  }
  {
    const CellLocator locate;
    for (int p = 1; p <= np; ++p) {
      const int k = locate.find(pts(p, 1), pts(p, 2));
      if (k == 0) DIAG_PRINT_ERROR(t.outside);
      pts(p, 4) = static_cast<float>(k);
      // Row and column of the cell (0 on grids without them).
      const int jr = k <= g.jrow.size() ? g.jrow(k) : 0, ic = k <= g.icol.size() ? g.icol(k) : 0;
      std::cout << fmt::list_int(k) << fmt::list_int(jr) << fmt::list_int(ic) << '\n';
    }
  }
  // First guess: inverse-distance weights over every point, sums in point order per cell.
  Array1<float>& phi = t.field();
  const int nd = g.ncellsD;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= nd; ++i) {
    double sw = 0.0, swv = 0.0;
    for (int p = 1; p <= np; ++p) {
      const double dx = static_cast<double>(g.x(i)) - pts(p, 1), dy = static_cast<double>(g.y(i)) - pts(p, 2);
      const double wgt = 1.0 / (dx * dx + dy * dy + 1.0e-15);
      sw += wgt;
      swv += wgt * pts(p, 3);
    }
    phi(i) = static_cast<float>(swv / sw);
  }
  eval();
  std::cout << ' ' << t.fillhead << '\n' << ' ' << t.iterhead << '\n';
  FLOW_DEF& f = g_flow;
  const FillWetFlags wet;
  const int wmax = 3 * (t.d.*t.maxit);
  for (int w = 1; w <= wmax; ++w) {
    reset();
    fixed();
    SOLVE(flow_solve_controls(), f.acoef, f.su, f.sp, t.d.*t.res, phi, t.ieq);
    const float resid = f.ressolv(t.ieq);
    if (w % 5 == 0) std::cout << fill_iteration_line(w, resid) << '\n';
    if (!(resid > t.d.*t.tol)) break;
  }
  std::cout.flush();
  BNDCOPY2GHOST(phi);
}

// Every dummy cell takes the value of the active cell it lies behind.
inline void copy_to_dummy_cells(Array1<float>& phi) {
  const GEO_DEF& g = g_geo;
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int c = g.cell2cell(k, i);
      if (c > g.ncells && c <= g.ncellsD) phi(c) = phi(i);
    }
}

// Start-up of a twin: records, fields, initial field, previous levels and the start values of
// the records.
template <class T, class BcInit, class Laplace>
void init_twin(const T& t, BcInit bc_init, Laplace laplace) {
  const GEO_DEF& g = g_geo;
  bc_init();
  const int nd = g.ncellsD;
  for (auto m : {t.phi, t.phi1, t.dphix, t.dphiy, t.su, t.res}) (t.d.*m).resize(nd, 0.0f);
  Array1<float>& phi = t.field();
  const int kind = t.d.*t.ic;
  if (kind == 1) {
    phi.fill(t.d.*t.w);
  } else if (kind == 2) {
    const std::string file = rtrim(t.d.*t.icfile);
    const std::string ext = FILEEXT(file);
    int status = 0;
    if (ext == "h5") READSCALH5(file, rtrim(t.d.*t.icpath), phi, status, DatasetLayout::grid);
    else if (ext == "txt") READSCALTXT(file, phi, status, DatasetLayout::grid);
    else status = -1;
    if (status != 0) DIAG_PRINT_ERROR(t.dsetcheck);
    for (int i = 1; i <= g.ncells; ++i)
      if (!std::isfinite(phi(i)))
        DIAG_PRINT_ERROR(t.dsetcheck, "  File " + file + ": the value of cell " +
                                          std::to_string(CELL_ID(g_geo, i)) + " is not a number");
    copy_to_dummy_cells(phi);
  } else {
    laplace();
  }
  t.d.*t.phi1 = phi;
  if (g_time.ntsch == 2) t.d.*t.phi2 = t.d.*t.phi1;
  for (int r = 1; r <= t.count(); ++r) {
    auto& rec = t.records()(r);
    Array1<float>& b0 = rec.*t.bnd0;
    b0.resize(rec.nbndcells, 0.0f);
    for (int j = 1; j <= rec.nbndcells; ++j) {
      const int c = rec.cells(j);
      b0(j) = c >= 1 && c <= nd ? phi(c) : 0.0f;
    }
  }
}


// ------------------------------------------------------------------ implicit step

// Console and diagnostic line of an outer iteration: 4 blanks, the iteration in 10 columns,
// 1 blank, the residual as E13.4 (mantissa below 1), 1 blank.
inline std::string step_iteration_line(int n, float residual) {
  return std::string(4, ' ') + fmt::I(n, 10) + " " + fmt::E(residual, 13, 4) + " ";
}

// Convection coefficient function of the scalar equations: hybrid, power law and exponential
// for their schemes, upwind for every other scheme (the higher-order ones correct it).
inline CoefFunction scalar_coef_function(int advscheme) {
  switch (advscheme) {
    case 2: return HYBRIDCOEF;
    case 3: return POWERLAWCOEF;
    case 4: return EXPONENTIALCOEF;
    default: return UPWINDCOEF;
  }
}

// Deferred correction of the convection term of phi into su, by the advection scheme. Grids
// with joint cells take the gradient forms (gradients evaluated here into dphix, dphiy).
inline void scalar_defcor(const Array1<float>& phi, Array1<float>& dphix, Array1<float>& dphiy,
                          Array1<float>& su) {
  const FLOW_DEF& f = g_flow;
  const bool regular = all_cells_regular(g_geo);
  FaceFunction nvf = nullptr;
  switch (f.advscheme) {
    case 6: nvf = GAMMADEFCOR; break;
    case 7: nvf = CUBISTADEFCOR; break;
    case 8: nvf = ALVSMARTDEFCOR; break;
    case 9: nvf = HOABDEFCOR; break;
    default: break;
  }
  if (regular) {
    if (f.advscheme == 5) DEFCORHLPA(flow_faces(), phi, su);
    else if (nvf) DEFCORGAMMA(flow_faces(), nvf, phi, su);
    return;
  }
  DER_GRAD_EVAL(g_der.gow, g_der.nlim, phi, dphix, dphiy);
  // The corrections of polygonal faces are bounded: they create no new extreme of the field.
  if (f.advscheme == 5) DEFCORHLPAGRAD(flow_faces(), phi, dphix, dphiy, su, true);
  else if (nvf) DEFCORGAMMAGRAD(flow_faces(), nvf, phi, dphix, dphiy, su, true);
  else if (f.skewcor) DEFCORPARAGRAD(flow_faces(), dphix, dphiy, su, &phi);
}

// Water a cell held at the old time levels (m), as the continuity of the flow step counts it: a
// cell wet at the previous level its depth there, a cell dry at it the water it kept (hheld: none
// for land that was never wet), whatever level its dry rows followed; with three levels the same
// for the level before. The scalar's storage term takes these depths, so that a cell that wets
// within the step holds only the water (and the salt) it kept, and its new water is what flowed in.
struct HeldDepths {
  float h1 = 0.0f, h2 = 0.0f;
};
inline HeldDepths held_depths(int i, bool three) {
  const FLOW_DEF& f = g_flow;
  const float zb = g_geo.zb(i);
  HeldDepths d;
  d.h1 = HELD_WATER_DEPTH(f.p1(i), zb, f.iwet1(i), i);
  if (three) d.h2 = HELD_WATER_DEPTH(f.p2(i), zb, f.iwet1(i), i);
  return d;
}

// Coefficients of the twin's equation for one step: the transient part (two- or three-level)
// into sp and the fixed source, and the face coefficients from the face eddy viscosity over the
// Schmidt number and the face fluxes. The transient part takes the water the cell held at the
// old levels (held_depths), as the flow's continuity does (the structures take a mound cell's
// solid share back): with the face fluxes of that continuity the step keeps the scalar's mass.
//
// The three-level transient part is the weight S = (c2 h1 - c3 h2) A / dt of the new value and
// S times an old value extrapolated from the two before, which lies beyond both where the field
// changes. On grids with polygonal cells that old value is held within the values of the step
// before in the cell and its active neighbours: the storage term creates no new extreme either. On
// every grid a cell whose weight is not positive (its water fell to a quarter or less in a step, or
// it wet holding little) takes the two-level part.
template <class T>
void step_coefficients(const T& t, float schmidt) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const TIME_DEF& tm = g_time;
  const CoefFunction fn = scalar_coef_function(f.advscheme);
  const Array1<float>& phi1 = t.d.*t.phi1;
  const Array1<float>& phi2 = t.d.*t.phi2;
  Array1<float>& src = t.source();
  const int n = g.ncells;
  const bool twolevel = tm.ntsch == 1 || phi2.size() < g.ncellsD;
  const float dt = tm.dtime, c2 = tm.ctime2, c3 = tm.ctime3;
  const float rsc = 1.0f / schmidt;
  const bool bounded = g.ncellpoly > 0;
  const bool heldrec = f.p1.size() >= n && (twolevel || f.p2.size() >= n);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const float w = static_cast<float>(f.iwet(i));
    const float area = g.areap(i);
    const HeldDepths held = heldrec ? held_depths(i, !twolevel) : HeldDepths{f.h1(i), twolevel ? 0.0f : f.h2(i)};
    if (twolevel) {
      const float tr = w * area * held.h1 / dt;
      f.sp(i) = -tr;
      src(i) = tr * phi1(i);
    } else {
      const float gg = w * area / dt;
      f.sp(i) = gg * (c3 * held.h2 - c2 * held.h1);
      // A cell dry at the previous level holds its kept water at both old levels, of one value.
      const float old2 = f.iwet1(i) != 0 ? phi2(i) : phi1(i);
      src(i) = gg * (c2 * held.h1 * phi1(i) - c3 * held.h2 * old2);
      if (w > 0.0f) {
        const float weight = -f.sp(i);
        if (!(weight > 0.0f)) {
          const float tr = gg * held.h1;
          f.sp(i) = -tr;
          src(i) = tr * phi1(i);
        } else if (bounded) {
          float lo = phi1(i), hi = phi1(i);
          for (int k = 1; k <= g.ncface(i); ++k) {
            const int j = g.cell2cell(k, i);
            // Ghost and dummy cells hold no value of the step before, and cells dry then no water.
            if (j > n || f.iwet1(j) == 0) continue;
            lo = std::min(lo, phi1(j)), hi = std::max(hi, phi1(j));
          }
          if (src(i) < weight * lo) src(i) = weight * lo;
          else if (src(i) > weight * hi) src(i) = weight * hi;
        }
      }
    }
    for (int k = 1; k <= g.ncface(i); ++k) {
      const float dc = f.viskflow(k, i) * f.hk(k, i) * g.dsxy(k, i) * rsc;
      f.acoef(k, i) = fn(dc, f.flux(k, i));
    }
  }
}

// Outer iterations of the step (deferred correction and solve, the coefficients fixed), the
// dry-cell restore from `save` (sized once, reused) and the residual log. `header` is written
// first.
template <class T>
void step_iterations(const T& t, const std::string& header, Array1<float>& save, Array1<float>& change) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  Array1<float>& phi = t.field();
  Array1<float>& src = t.source();
  const int n = g.ncells, nd = g.ncellsD;
  DIAG_PRINT_MESSAGE(header);
  f.ressolv(t.ieq) = 100.0f;
  if (save.size() != nd) save.resize(nd, 0.0f);
  if (change.size() != nd) change.resize(nd, 0.0f);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= nd; ++i) save(i) = phi(i);
  const int maxit = t.d.*t.maxit;
  const float tol = t.d.*t.tol;
  // Below the tolerance the iterations go on until the residual stagnates: a hundredth of the
  // tolerance, or three iterations without a new low (by 10 %). The tolerance bounds the
  // accuracy; round-off ends the iterations.
  float rmin = 0.0f;
  int since = 0;
  int last = 0;
  float scale = 1.0f;
  for (int it = 1; it <= maxit; ++it) {
    last = it;
    f.su = src;
    if (t.iteration_sources) t.iteration_sources(phi, f.su);
    scalar_defcor(phi, t.d.*t.dphix, t.d.*t.dphiy, f.su);
    // The equation is solved for the change of the field: its right-hand side is the residual
    // of the present field, formed from differences, which is exactly 0 wherever the field is
    // uniform and its sources balance, so such cells keep their values to the bit.
    {
      const Raw2<const float> A = raw2(std::as_const(f.acoef));
      const Raw2<const int> C = raw2(std::as_const(g.cell2cell));
      const int* __restrict ncf = raw1(g.ncface);
      const float* __restrict x = raw1(std::as_const(phi));
      const float* __restrict spp = raw1(std::as_const(f.sp));
      float* __restrict sup = raw1(f.su);
      float* __restrict dx = raw1(change);
      float big = 0.0f;
#pragma omp parallel for schedule(static) reduction(max : big)
      for (int i = 1; i <= n; ++i) {
        const float* __restrict a = A.col(i);
        const int* __restrict c = C.col(i);
        const float xi = x[i];
        float s = 0.0f;
        for (int k = 0; k < ncf[i]; ++k) s += a[k] * (x[c[k]] - xi);
        const float ri = (sup[i] + spp[i] * xi) + s;
        sup[i] = ri;
        big = std::max(big, std::fabs(ri));
        dx[i] = 0.0f;
      }
      // The right-hand side is scaled by a power of two to a largest value near 1, so the
      // Krylov solvers' absolute guards (1e-15 on squared norms) stay far below it however small
      // the change; the scaling is exact and undone on the change and the residual.
      scale = 1.0f;
      if (big > 0.0f && std::isfinite(big)) {
        int e = 0;
        std::frexp(big, &e);
        scale = std::ldexp(1.0f, e);
        const float inv = 1.0f / scale;
#pragma omp parallel for schedule(static)
        for (int i = 1; i <= n; ++i) sup[i] *= inv;
      }
    }
    // A field whose residual is already below the round-off floor of the stop rule (a hundredth
    // of the tolerance) keeps its values: the solve is skipped.
    SOLVE(flow_solve_controls(), f.acoef, f.su, f.sp, t.d.*t.res, change, t.ieq, 0.01f * tol / scale);
    f.ressolv(t.ieq) *= scale;
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) phi(i) += scale * change(i);
    const float r = f.ressolv(t.ieq);
    if (it == 1 || it % 10 == 0) std::cout << step_iteration_line(it, r) << '\n';
    if (it == 1 || r < 0.9f * rmin) {
      rmin = r;
      since = 0;
    } else {
      ++since;
    }
    if (r < tol && it > 5 && (r <= 0.01f * tol || since >= 3)) break;
  }
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= nd; ++i)
    if (f.iwet(i) == 0) phi(i) = save(i);
  const std::string line = step_iteration_line(last, f.ressolv(t.ieq));
  const bool written = last == 1 || (last > 0 && last % 10 == 0);
  if (!written) std::cout << line << '\n';
  std::cout.flush();
  DiagFile& df = diag_file();
  const bool was_open = df.is_open();
  if (was_open || df.open_append()) {
    df.write_line_as_is(line);
    if (!was_open) df.close();
  }
}

// Step statistics over the wet active cells: count, sum, first strict maximum and minimum.
struct StepStats {
  double mean = 0.0;
  float vmax = -1000000.0f, vmin = 1000000.0f;
  int imax = 1, imin = 1;  // full-grid ids
};
inline StepStats step_stats(const Array1<float>& phi) {
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  StepStats s;
  int count = 0, kmax = 1, kmin = 1;
  double sum = 0.0;
  for (int i = 1; i <= g.ncells; ++i) {
    if (f.iwet(i) != 1) continue;
    ++count;
    sum += phi(i);
    if (phi(i) > s.vmax) s.vmax = phi(i), kmax = i;
    if (phi(i) < s.vmin) s.vmin = phi(i), kmin = i;
  }
  s.mean = sum / (count < 2 ? 1 : count);
  s.imax = CELL_ID(g_geo, kmax);
  s.imin = CELL_ID(g_geo, kmin);
  return s;
}

// One line to the console, then appended to the diagnostic file.
inline void console_and_diag(const std::string& line) {
  std::cout << line << '\n' << std::flush;
  DiagFile& df = diag_file();
  const bool was_open = df.is_open();
  if (was_open || df.open_append()) {
    df.write_line_as_is(line);
    if (!was_open) df.close();
  }
}

// ------------------------------------------------------------------ summary

struct SummaryLabels {
  const char* transport;  // "Salinity Transport:"
  const char* initial;    // "  Initial Salinity:"
  const char* maxit;      // "  Salinity Max Iterations:"
};

template <class T>
void print_twin(const T& t, const SummaryLabels& l) {
  std::vector<std::string> lines{""};
  const bool on = t.d.*t.trans;
  lines.push_back(summary_line(l.transport, on ? "ON" : "OFF"));
  if (on) {
    const int kind = t.d.*t.ic;
    if (kind == 1) {
      lines.push_back(summary_line(l.initial, real3(t.d.*t.w)));
    } else if (kind == 2) {
      lines.push_back(summary_line("  Initial Condition File:", rtrim(t.d.*t.icfile)));
      lines.push_back(summary_line("  Initial Condition Dataset:", rtrim(t.d.*t.icpath)));
    } else {
      lines.push_back(summary_line("  Initial Condition Scatter:", rtrim(t.d.*t.scatfile)));
    }
    lines.push_back(summary_line(l.maxit, std::to_string(t.d.*t.maxit)));
    // Per boundary string, in card order: its series and first value.
    for (int r = 1; r <= t.count(); ++r) {
      const auto& rec = t.records()(r);
      const float first = rec.ntimes > 0 ? (rec.*t.curv)(1) : rec.*t.bnd;
      std::string what = rec.source.empty() ? std::string("constant") : rec.source;
      lines.push_back(summary_line("  Boundary String " + std::to_string(r) + ":",
                                   what + ", first value " + real3(first)));
    }
  }
  summary_block(lines);
}

}  // namespace tqr::scalar
