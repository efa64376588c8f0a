// Sediment boundaries: the rate series of open-boundary strings (read once at start-up), the
// inflow concentrations of the ghost cells behind the open faces at every step, and the copy of
// the bed change and bed elevation to those ghost cells.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "boundaries/bnd_strings.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "modeldata/voqa_calls.h"
#include "sediment/sediment.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

// Appends a record to an array of records, keeping the earlier ones.
SED_DRIVER& append(Array1<SED_DRIVER>& a) {
  Array1<SED_DRIVER> grown(a.size() + 1);
  for (long k = 1; k <= a.size(); ++k) grown(k) = std::move(a(k));
  a = std::move(grown);
  return a(a.size());
}

// Length of "Sed_Times" in an open group; -1 when the group holds none.
int sed_times_length(VqId gid) {
  int n = 0;
  VqStatus st = 0;
  VQ_GET_PROPERTY_NUMBER(gid, "Sed_Times", n, st);
  return st < 0 || n < 0 ? -1 : n;
}

// A float dataset of exactly n values, or false.
bool read_floats(VqId gid, const std::string& name, int n, std::vector<float>& v) {
  int m = 0;
  VqStatus st = 0;
  VQ_GET_PROPERTY_NUMBER(gid, name, m, st);
  if (st < 0 || m != n) return false;
  v.assign(static_cast<size_t>(n), 0.0f);
  if (n == 0) return true;
  VQ_READ_PROPERTY_FLOAT(gid, name, n, v.data(), st);
  return st >= 0;
}

// The series of a new record from its group: times, then one total series or one per class.
// Sources take the types 3 and 4.
void read_series(VqId gid, int n, bool source, SED_DRIVER& r) {
  const int ns = g_sed.nsed;
  r.ntimes = n;
  r.inc = 0;
  r.times.resize(n, 0.0f);
  r.val.resize(n, std::max(ns, 1), 0.0f);
  std::vector<float> v;
  const char* bad = source ? "Invalid input format for sediment source"
                           : "Invalid input format for sediment boundary condition";
  if (!read_floats(gid, "Sed_Times", n, v)) DIAG_PRINT_ERROR(bad);
  for (int t = 1; t <= n; ++t) r.times(t) = v[size_t(t - 1)];
  if (read_floats(gid, "Sediment", n, v)) {
    r.itype = source ? 3 : 1;
    for (int t = 1; t <= n; ++t) r.val(t, 1) = v[size_t(t - 1)];
    return;
  }
  r.itype = source ? 4 : 2;
  for (int k = 1; k <= ns; ++k) {
    if (!read_floats(gid, "Sediment_" + std::to_string(k), n, v)) DIAG_PRINT_ERROR(bad);
    for (int t = 1; t <= n; ++t) r.val(t, k) = v[size_t(t - 1)];
  }
}

// The cells of a card-listed string ("Cells", full-grid ids) as active cells with their open
// faces; a string without an open face stops the run naming it.
void listed_cells(VqId gid, const std::string& file, const std::string& path, SED_DRIVER& r) {
  int n = 0;
  VqStatus st = 0;
  VQ_GET_PROPERTY_NUMBER(gid, "Cells", n, st);
  std::vector<std::int32_t> ids;
  if (st >= 0 && n > 0) {
    ids.assign(static_cast<size_t>(n), 0);
    VQ_READ_PROPERTY_INT(gid, "Cells", n, ids.data(), st);
    if (st < 0) ids.clear();
  }
  const GEO_DEF& g = g_geo;
  n = static_cast<int>(ids.size());
  Array1<int> cells(n, 0), faces;
  for (int j = 1; j <= n; ++j) cells(j) = ids[size_t(j - 1)];
  if (n > 0) MAP_CELL_FULL2ACTIVE(n, cells);
  bool open = false;
  for (int j = 1; j <= n && !open; ++j)
    for (int k = 1; k <= g.ncface(cells(j)); ++k)
      if (g.cell2cell(k, cells(j)) > g.ncells) open = true;
  if (!open)
    DIAG_PRINT_ERROR("Sediment boundary cellstring has no cells at boundary edge", "  File: " + file,
                     "  Path: " + path);
  CELLSTR_BND(n, cells, faces);
  r.nbndcells = n;
  r.cells = std::move(cells);
  r.faces = std::move(faces);
}

// The listed strings of one file (flux or source cards).
void read_listed(std::string name, const std::vector<std::string>& paths, int count, bool source,
                 Array1<SED_DRIVER>& out) {
  if (count <= 0) return;
  name = rtrim(name);
  if (name.empty()) name = rtrim(g_run.mpfile);
  std::string folder, base, ext;
  FILEPARTS(name, folder, base, ext);
  if (rtrim(folder).empty()) name = rtrim(g_run.flowpath) + name;
  if (!file_exists(name))
    DIAG_PRINT_ERROR(std::string(source ? "Could not find sediment source file: "
                                        : "Could not find sediment boundary flux file: ") +
                     name);
  VqId fid = 0;
  VqStatus st = 0;
  VQ_OPEN_FILE(name, true, fid, st);
  if (st < 0)
    DIAG_PRINT_ERROR(std::string(source ? "Could not open sediment source file: "
                                        : "Could not open sediment boundary flux file: ") +
                     name);
  for (int j = 1; j <= count && j <= static_cast<int>(paths.size()); ++j) {
    const std::string path = rtrim(paths[size_t(j - 1)]);
    VqId gid = 0;
    VQ_OPEN_GROUP(fid, path, gid, st);
    if (st < 0) continue;
    const int n = sed_times_length(gid);
    if (n >= 0) {
      SED_DRIVER& r = append(out);
      read_series(gid, n, source, r);
      listed_cells(gid, name, path, r);
    }
    VQ_CLOSE_GROUP(gid, st);
  }
  VQ_CLOSE_FILE(fid, st);
}

// Boundary strings of one kind whose identity group holds "Sed_Times".
template <class Record>
void read_strings(const Array1<Record>& strs, int count) {
  SED_DEF& s = g_sed;
  for (int m = 1; m <= count && m <= strs.size(); ++m) {
    const Record& b = strs(m);
    const std::string file = rtrim(b.bidfile);
    if (lower(FILEEXT(file)) != "h5" || !file_exists(file)) continue;
    VqId fid = 0, gid = 0;
    VqStatus st = 0;
    VQ_OPEN_FILE(file, true, fid, st);
    if (st < 0) continue;
    VQ_OPEN_GROUP(fid, rtrim(b.bidpath), gid, st);
    if (st < 0) {
      VQ_CLOSE_FILE(fid, st);
      continue;
    }
    const int n = sed_times_length(gid);
    if (n >= 0) {
      SED_DRIVER& r = append(s.seddriver);
      read_series(gid, n, false, r);
      r.nbndcells = b.nbndcells;
      r.cells = b.cells;
      r.faces = b.faces;
    }
    VQ_CLOSE_GROUP(gid, st);
    VQ_CLOSE_FILE(fid, st);
  }
}

// Interpolation index and weight of series time t; the end values hold outside the series and
// two equal times take the later value.
void series_weight(SED_DRIVER& r, float t, int& lo, int& hi, float& w) {
  while (r.inc < r.ntimes && r.times(r.inc + 1) <= t + 1.0e-20f) ++r.inc;
  if (r.inc <= 0) {
    lo = hi = 1;
    w = 0.0f;
  } else if (r.inc >= r.ntimes) {
    lo = hi = r.ntimes;
    w = 0.0f;
  } else {
    lo = r.inc;
    hi = r.inc + 1;
    const float dt = r.times(hi) - r.times(lo);
    w = dt > 0.0f ? (t - r.times(lo)) / dt : 1.0f;
  }
}

std::string rate_line(const char* label, float q) {
  return label + fmt::list_real(q) + " kg/sec";
}

}  // namespace

void SEDBND_INIT() {
  SED_DEF& s = g_sed;
  const BND_DEF& b = g_bnd;
  s.seddriver = Array1<SED_DRIVER>();
  s.sedsource = Array1<SED_DRIVER>();
  read_listed(s.sedfluxname, s.sedfluxpath, s.nsedflux, false, s.seddriver);
  read_strings(b.q_str, b.nqstr);
  read_strings(b.th_str, b.nthstr);
  read_strings(b.h_str, b.nhstr);
  read_strings(b.mh_str, b.nmhstr);
  s.nseddriver = static_cast<int>(s.seddriver.size());
  read_listed(s.sedsrcname, s.sedsrcpath, s.nsedsrc, true, s.sedsource);
  s.nsedbnd = s.nseddriver + s.nsedsrc;
  s.sedflux.resize(std::max(s.nsedbnd, 0), std::max(s.nsed, 0), 0.0f);
}

void SEDBND_EVAL() {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const BND_DEF& b = g_bnd;
  const TIME_DEF& tm = g_time;
  const int ns = s.nsed;
  const float cmax = s.cmax;

  // Inflow condition on every open string.
  for (int m = 1; m <= b.nbndstr && m <= b.bnd_str.size(); ++m) {
    const BND_TYPE& str = b.bnd_str(m);
    float qin = 0.0f;  // discharge through the wet inflowing faces, m3/s
    if (s.iinflowbc == 2)
      for (int j = 1; j <= str.nbndcells; ++j) {
        const int c = str.cells(j), k = str.faces(j);
        if (f.iwet(c) != 0 && f.flux(k, c) < 0.0f) qin -= f.flux(k, c);
      }
    for (int j = 1; j <= str.nbndcells; ++j) {
      const int c = str.cells(j), k = str.faces(j), gh = g.cell2cell(k, c);
      if (!(f.flux(k, c) < 0.0f)) continue;
      if (s.iinflowbc == 2) {
        // The given rate (kg/s) spread over the discharge entering through the string.
        const float conc = qin > 0.0f ? std::min(s.qtinflow / qin, cmax) : 0.0f;
        for (int q = 1; q <= ns; ++q) s.CtstarP(gh, q) = conc;
      } else {
        for (int q = 1; q <= ns; ++q) s.CtstarP(gh, q) = s.CtstarP(c, q) * s.inflowfac;
      }
    }
  }

  // Sediment boundary records.
  const Array2<float>& pbk1 = s.pbk1.allocated() ? s.pbk1 : s.pbk(1);
  const Array2<float>& p1 = s.pbk(1);
  const bool ghostpbk = p1.extent(1) >= g.ncellsD;
  const float scale = tm.ramp * s.inflowfac;
  for (int i = 1; i <= s.nseddriver; ++i) {
    SED_DRIVER& r = s.seddriver(i);
    int lo = 1, hi = 1;
    float w = 0.0f;
    float spec = 0.0f;
    if (r.ntimes < 1 || r.nbndcells < 1) {
      for (int k = 1; k <= ns; ++k) s.sedflux(i, k) = 0.0f;
      if (r.ntimes >= 1) series_weight(r, tm.timehrs, lo, hi, w);
    } else {
      series_weight(r, tm.timehrs, lo, hi, w);
      if (r.itype == 1) {
        float q = w * r.val(hi, 1) + (1.0f - w) * r.val(lo, 1);
        for (int j = 1; j <= r.nbndcells; ++j) {
          const int c = r.cells(j), gh = g.cell2cell(r.faces(j), c);
          if (ghostpbk)
            for (int k = 1; k <= ns; ++k) s.pbk(1)(gh, k) = pbk1(c, k);
        }
        q = scale * q;
        for (int k = 1; k <= ns; ++k) {
          float sum = 0.0f;
          for (int j = 1; j <= r.nbndcells; ++j) sum += pbk1(r.cells(j), k);
          s.sedflux(i, k) = sum / static_cast<float>(r.nbndcells) * q;
        }
        spec = q;
      } else {
        for (int k = 1; k <= ns; ++k) {
          s.sedflux(i, k) = scale * (w * r.val(hi, k) + (1.0f - w) * r.val(lo, k));
          spec += s.sedflux(i, k);
        }
      }
    }
    DIAG_PRINT_MESSAGE(rate_line("Specified Total Inflow Sediment Transport Rate: ", spec));

    float calc = 0.0f;
    for (int k = 1; k <= ns; ++k) {
      float L = 0.0f;
      for (int j = 1; j <= r.nbndcells; ++j) {
        const int c = r.cells(j), fc = r.faces(j);
        if (f.iwet(c) != 0 && f.flux(fc, c) < 0.0f) L += g.ds(fc, c);
      }
      L = std::max(L, 1.0e-15f);
      const float rate = s.sedflux(i, k);
      for (int j = 1; j <= r.nbndcells; ++j) {
        const int c = r.cells(j), fc = r.faces(j), gh = g.cell2cell(fc, c);
        if (f.iwet(c) == 0) continue;
        if (f.flux(fc, c) < 0.0f) {
          // Concentration carrying the class rate; no more than the concentration limit, which
          // is also what a standing boundary cell receives for a positive rate.
          const float qd = f.h(c) * f.uv(c) * L;
          float conc = 0.0f;
          if (rate > 0.0f) conc = qd > 0.0f ? std::min(rate / qd, cmax) : cmax;
          s.Ctkstar(gh, k) = conc;
          s.CtstarP(gh, k) = conc / std::max(p1(c, k), 1.0e-20f);
          calc += f.h(c) * g.ds(fc, c) * f.uv(c) * conc;
        } else {
          for (int q = 1; q <= ns; ++q) {
            s.Ctkstar(gh, q) = s.Ctkstar(c, q);
            s.CtstarP(gh, q) = s.CtstarP(c, q);
          }
        }
      }
    }
    DIAG_PRINT_MESSAGE(rate_line("Calculated Total Inflow Sediment Transport Rate: ", calc));
  }
}

void BNDZB() {
  SED_DEF& s = g_sed;
  if (s.dzb.size() < g_geo.ncellsD || g_geo.zb.size() < g_geo.ncellsD) return;
  BNDCOPY2GHOST(s.dzb);
  BNDCOPY2GHOST(g_geo.zb);
}

}  // namespace tqr
