// Global gridded tidal atlases: one longitude-latitude grid of amplitude (cm) and phase (degrees)
// per constituent, interpolated to points as vectors over the four surrounding grid nodes.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "io/ascii_textfile.h"
#include "tides/tidal_db.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"

namespace tqr {

namespace {

// One constituent's grid as read. Values are held row by row from the south, columns from the
// west: value(i, j) = a[(j - 1) * nlon + i - 1].
struct AtlasGrid {
  // The arrays are read through 1-based indexes with no range check, so callers must keep i in
  // 1..nlon and j in 1..nlat. undefa and undefp mark nodes without data.
  float lon0 = 0.0f, lat0 = 0.0f, dlon = 0.0f, dlat = 0.0f;
  int nlon = 0, nlat = 0;
  float undefa = 0.0f, undefp = 0.0f;
  std::vector<float> a, p;
  float amp(int i, int j) const { return a[static_cast<size_t>(j - 1) * static_cast<size_t>(nlon) + static_cast<size_t>(i - 1)]; }
  float pha(int i, int j) const { return p[static_cast<size_t>(j - 1) * static_cast<size_t>(nlon) + static_cast<size_t>(i - 1)]; }
};

// Picks the message from the reader's state: a failed or slashed read means bad text, and anything
// else is taken as the end of the file. DIAG_PRINT_ERROR must not return, since this function is
// declared noreturn.
[[noreturn]] void grid_fail(const TextInFile& f, const TextListReader& r, const std::string& what) {
  const std::string line = fmt::I0(f.line_number());
  if (r.failed() || r.slashed())
    DIAG_PRINT_ERROR("Problem reading tidal database file", "  File: " + f.name(),
                     "  Line " + line + ": " + what + " is not readable");
  DIAG_PRINT_ERROR("Problem reading tidal database file", "  File: " + f.name(),
                   "  The file ends after line " + line + " before " + what);
}

void read_pair(TextInFile& f, float& a, float& b, const std::string& what) {
  TextListReader r(f);
  // A slash is rejected even when both reads succeed, so a pair is accepted only if both values
  // were really given.
  if (!(r.real(a) && r.real(b)) || r.slashed()) grid_fail(f, r, what);
}

// Reads the header and the rows; the arrays grow with the records read.
void read_grid(const std::string& file, bool fes2004, AtlasGrid& g) {
  TextInFile f;
  if (!file_exists(file) || !f.open(file)) DIAG_PRINT_ERROR("Could not find tidal database file: " + rtrim(file));
  float unused1 = 0.0f, unused2 = 0.0f;
  read_pair(f, g.lon0, unused1, "the longitude range");
  read_pair(f, g.lat0, unused2, "the latitude range");
  read_pair(f, g.dlon, g.dlat, "the grid steps");
  {
    TextListReader r(f);
    if (!(r.integer(g.nlon) && r.integer(g.nlat)) || r.slashed()) grid_fail(f, r, "the grid counts");
  }
  // Writing the step tests as !(d > 0) also rejects NaN. The steps are divisors later and the
  // counts bound every index.
  if (g.nlon <= 0 || g.nlat <= 0 || !(g.dlon > 0.0f) || !(g.dlat > 0.0f))
    DIAG_PRINT_ERROR("Problem reading tidal database file", "  File: " + f.name(),
                     "  The grid counts and steps must be positive");
  read_pair(f, g.undefa, g.undefp, "the missing values");
  // The two markers must agree because interpolate tests amplitudes and phases alike against
  // undefa.
  if (std::fabs(g.undefa - g.undefp) > 1.0e-5f) DIAG_PRINT_ERROR("UNDEFa <> UNDEFp ");
  // Moving the origin by a whole turn leaves interpolation on the same nodes, since points are
  // wrapped relative to lon0. It does change the longitudes that write_debug prints.
  if (fes2004) g.lon0 -= 360.0f;
  // The caller reuses one AtlasGrid for all constituents, so without clearing, the new values
  // would land behind the previous grid's.
  g.a.clear();
  g.p.clear();
  for (int j = 1; j <= g.nlat; ++j) {
    // A row comes in blocks of up to 30 columns, the amplitudes of a block before its phases. With
    // nlon = 70 the blocks start at columns 1, 31 and 61, and the last holds 10 values.
    for (int c = 1; c <= g.nlon; c += 30) {
      const int m = std::min(30, g.nlon - c + 1);
      const std::string where = "row " + fmt::I0(j) + ", columns " + fmt::I0(c) + " to " + fmt::I0(c + m - 1);
      for (std::vector<float>* v : {&g.a, &g.p}) {
        TextListReader r(f);
        for (int k = 0; k < m; ++k) {
          float x = 0.0f;
          if (!r.real(x) || r.slashed()) grid_fail(f, r, (v == &g.a ? "the amplitudes of " : "the phases of ") + where);
          v->push_back(x);
        }
      }
    }
    // FES2004 closes every row with two further records.
    if (fes2004) {
      std::string l;
      for (int k = 0; k < 2; ++k)
        if (!f.read_line(l)) grid_fail(f, TextListReader(f), "the closing records of row " + fmt::I0(j));
    }
  }
}

// Missing-corner-aware vector interpolation of one point; false when every corner is missing.
bool interpolate(const AtlasGrid& g, float x, float y, float& amp, float& pha) {
  // The atlas is global: the longitude is moved by whole turns into [lon0, lon0 + 360).
  x -= 360.0f * std::floor((x - g.lon0) / 360.0f);
  // x - lon0 is not negative after the wrap, so truncation finds the node to the west. With lon0 =
  // 0 and dlon = 0.5, x = -75.2 becomes 284.8, giving i = 570 (node at 284.5) and fx = 0.6.
  const int i = static_cast<int>((x - g.lon0) / g.dlon) + 1;
  // Latitude is not wrapped, so y may lie south of lat0. There floor gives j = 0 or less, where
  // truncation would give row 1 for points just below the grid.
  const int j = static_cast<int>(std::floor((y - g.lat0) / g.dlat)) + 1;
  // East of the last column the neighbour is column 1, which closes the globe. This presumes the
  // columns span the full 360 degrees without repeating the first.
  const int ie = i == g.nlon ? 1 : i + 1;
  const float fx = (x - (g.lon0 + static_cast<float>(i - 1) * g.dlon)) / g.dlon;
  const float fy = (y - (g.lat0 + static_cast<float>(j - 1) * g.dlat)) / g.dlat;
  const int ci[4] = {i, ie, ie, i}, cj[4] = {j, j, j + 1, j + 1};
  // Bilinear weights in the corner order of ci and cj: southwest, southeast, northeast, northwest.
  // For fx = 0.6 and fy = 0.25 they are 0.3, 0.45, 0.15 and 0.1, which add up to 1.
  float w[4] = {(1.0f - fy) * (1.0f - fx), (1.0f - fy) * fx, fx * fy, (1.0f - fx) * fy};
  float c[4] = {0, 0, 0, 0}, s[4] = {0, 0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    // The range test must come first, because amp and pha would otherwise read outside the arrays,
    // for example at row nlat + 1.
    const bool inside = ci[k] >= 1 && ci[k] <= g.nlon && cj[k] >= 1 && cj[k] <= g.nlat;
    if (!inside || g.amp(ci[k], cj[k]) == g.undefa || g.pha(ci[k], cj[k]) == g.undefa) {
      w[k] = 0.0f;
      continue;
    }
    const float A = g.amp(ci[k], cj[k]), P = g.pha(ci[k], cj[k]) * 0.017453292f;
    // Phases are averaged as cosine and sine parts because they jump at 360. Equal amplitudes at
    // 340 and 0 degrees combine to 350 midway, where a plain mean would give 170.
    c[k] = A * std::cos(P);
    s[k] = A * std::sin(P);
  }
  float W = 0.0f;
  for (int k = 0; k < 4; ++k) W += w[k];
  // This is taken before W gets its floor below, which only keeps the division defined. A point
  // without usable corners then returns false with amplitude and phase 0.
  const bool any = W > 0.0f;
  W = std::max(W, 1.0e-10f);
  float C = 0.0f, S = 0.0f;
  for (int k = 0; k < 4; ++k) {
    // Dividing by W spreads the share of missing corners over the rest. If the corner weighing
    // 0.15 is missing, W is 0.85 and a weight of 0.3 counts as about 0.353.
    C += w[k] / W * c[k];
    S += w[k] / W * s[k];
  }
  const float a = std::sqrt(S * S + C * C);
  // Rounding can push C / a slightly past 1, where acos would give NaN, hence the clamp. A
  // vanishing vector has no direction and takes phase 0.
  float ph = a > 1.0e-6f ? std::acos(std::clamp(C / a, -1.0f, 1.0f)) * 57.2957763671875f : 0.0f;
  // acos only covers 0 to 180 degrees, so the sign of S selects the other half: 10 with negative S
  // becomes 350.
  if (S < 0.0f) ph = 360.0f - ph;
  // Centimetres become metres here.
  amp = a / 100.0f;
  pha = ph;
  return any;
}

// Debug files of the grid nodes around the points (a margin of 100 nodes), value lines only
// where the node holds data.
void write_debug(const std::string& tdbname, const std::string& cons3, const AtlasGrid& g, int npts,
                 const Array1<float>& xpts, const Array1<float>& ypts) {
  float xmin = FLT_MAX, xmax = -FLT_MAX, ymin = FLT_MAX, ymax = -FLT_MAX;
  for (int k = 1; k <= npts; ++k) {
    xmin = std::min(xmin, xpts(k));
    xmax = std::max(xmax, xpts(k));
    ymin = std::min(ymin, ypts(k));
    ymax = std::max(ymax, ypts(k));
  }
  // These bounds describe an empty window, so with no points both files are still created but hold
  // no lines.
  int i0 = 1, i1 = 0, j0 = 1, j1 = 0;
  if (npts > 0) {
    i0 = std::max(1, static_cast<int>((xmin - g.lon0) / g.dlon + 1) - 100);
    i1 = std::min(g.nlon, static_cast<int>((xmax - g.lon0) / g.dlon + 2) + 100);
    j0 = std::max(1, static_cast<int>((ymin - g.lat0) / g.dlat + 1) - 100);
    j1 = std::min(g.nlat, static_cast<int>((ymax - g.lat0) / g.dlat + 2) + 100);
  }
  const std::string stem = rtrim(tdbname) + "_" + cons3;
  for (int which = 0; which < 2; ++which) {
    const std::string file = stem + (which == 0 ? "_Amp.xyz" : "_Pha.xyz");
    std::ofstream out;
    open_or_stop(out, file, std::ios::out | std::ios::trunc);
    const float undef = which == 0 ? g.undefa : g.undefp;
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        const float v = which == 0 ? g.amp(i, j) : g.pha(i, j);
        if (std::fabs(v - undef) <= 1.0e-4f) continue;
        out << fmt::F(g.lon0 + static_cast<float>(i - 1) * g.dlon, 9, 3)
            << fmt::F(g.lat0 + static_cast<float>(j - 1) * g.dlat, 9, 3) << fmt::F(v, 9, 3) << '\n';
      }
    close_or_stop(out, file);
  }
}

}  // namespace

void FES_INTERP(const std::string& tdbpath, const std::string& tdbname, int npts,
                const Array1<float>& xpts, const Array1<float>& ypts, int ntc,
                const Array1<std::string>& tcname, Array2<float>& amp, Array2<float>& phase,
                TDB_GAPS* gaps) {
  console_line("Reading in Tidal Database File(s) ");
  const bool fes95 = tdbname.compare(0, 5, "FES95") == 0;
  const bool fes2004 = tdbname.compare(0, 7, "FES2004") == 0;
  const char* suffix = fes95 ? ".fes95.2" : (fes2004 ? "_fes2004.asc" : ".legi");
  if (gaps) gaps->nouter = 0;
  // One flag per point, shared by all constituents, so a point missing in several atlases is
  // counted once in nouter.
  std::vector<char> missing(static_cast<size_t>(std::max(npts, 0)), 0);
  AtlasGrid g;
  for (int k = 1; k <= ntc; ++k) {
    // File names use at most three characters of the constituent, so LDA2 looks for a file
    // starting with LDA.
    const std::string cons3 = rtrim(rtrim(tcname(k)).substr(0, 3));
    const std::string file = tdb_find_file(rtrim(tdbpath) + cons3 + suffix);
    read_grid(file, fes2004, g);
    if (g_diag.debugmode) write_debug(tdbname, cons3, g, npts, xpts, ypts);
    for (int p = 1; p <= npts; ++p)
      if (!interpolate(g, xpts(p), ypts(p), amp(p, k), phase(p, k))) missing[static_cast<size_t>(p - 1)] = 1;
  }
  if (gaps)
    gaps->nouter = static_cast<int>(std::count(missing.begin(), missing.end(), static_cast<char>(1)));
}

void TIDE_FES(const std::string& tdbname, const std::string& tdbpath, int npts,
              const Array1<float>& xpts, const Array1<float>& ypts, int ntcreq,
              const Array1<std::string>& tcreq, int& ntc, Array1<std::string>& tcname,
              Array2<float>& amp, Array2<float>& phase, TDB_GAPS* gaps) {
  static const std::vector<std::string> fes95 = {"M2", "S2", "N2", "K1", "O1", "2N2", "Q1", "K2"};
  static const std::vector<std::string> fes2004 = {"M2", "S2", "N2", "K1", "M4", "O1", "2N2",
                                                   "S1", "MM", "MF", "Q1", "P1", "K2"};
  static const std::vector<std::string> leprovost = {"M2", "S2",  "N2", "K1", "O1", "NU2", "MU2",
                                                     "2N2", "Q1", "T2", "P1", "L2", "K2"};
  // A nonzero request is taken over as given, trimmed of trailing blanks. With zero, the atlas
  // name selects its built-in list, and ntc and tcname return what was used.
  if (ntcreq != 0) {
    ntc = ntcreq;
    tcname.resize(ntc);
    for (int k = 1; k <= ntc; ++k) tcname(k) = rtrim(tcreq(k));
  } else {
    const std::vector<std::string>* list = nullptr;
    if (tdbname.compare(0, 5, "FES95") == 0) list = &fes95;
    else if (tdbname.compare(0, 7, "FES2004") == 0) list = &fes2004;
    else if (tdbname.compare(0, 9, "LEPROVOST") == 0) list = &leprovost;
    else DIAG_PRINT_ERROR("Invalid Tidal Database Name ", "  " + rtrim(tdbname));
    ntc = static_cast<int>(list->size());
    tcname.resize(ntc);
    for (int k = 1; k <= ntc; ++k) tcname(k) = (*list)[static_cast<size_t>(k - 1)];
  }
  // Sized here because FES_INTERP writes straight into amp(p, k) and phase(p, k) without resizing.
  amp.resize(npts, ntc, 0.0f);
  phase.resize(npts, ntc, 0.0f);
  FES_INTERP(tdbpath, tdbname, npts, xpts, ypts, ntc, tcname, amp, phase, gaps);
}

}  // namespace tqr
