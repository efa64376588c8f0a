// Tidal-database strings (codes 9 and 10): their set-up inside BND_INIT and TDB_INIT, which turns
// a tidal database into per-cell harmonic constants that the boundary evaluation sums each step.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "boundaries/bnd_setup.h"
#include "boundaries/bnd_strings.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/coord_convert.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "hotstart/hotstart.h"
#include "schemes/series_helpers.h"
#include "tides/tidal_db.h"
#include "tides/tides.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

bool begins(const std::string& s, const char* lead) {
  const std::string l(lead);
  return s.size() >= l.size() && s.compare(0, l.size(), l) == 0;
}

std::string speed_text(float s) {
  std::string t = fmt::list_real(s);
  const size_t b = t.find_first_not_of(' ');
  return b == std::string::npos ? t : t.substr(b);
}

void constituent_warning(const std::string& title, const std::string& name, float speed) {
  DIAG_PRINT_WARNING(title, "  Name: " + name, "  Speed: " + speed_text(speed), "  Setting nodal factor to 1.0",
                     "  Setting equilibrium argument to 0.0");
}

// The string's label in messages: its kind, index, file and path.
std::string label(const char* kind, int s, const std::string& bidfile, const std::string& bidpath) {
  return std::string(kind) + " " + fmt::I0(s) + " (" + rtrim(bidfile) + " " + rtrim(bidpath) + ")";
}

// String, cell centres in the grid projection (on a mesh the element centres) and zeroed level
// state of a database string.
template <class Record>
void read_and_place(Record& r) {
  READ_BNDSTR(r.bidfile, r.bidpath, r.istrtype, r.idnum, r.nbndcells, r.cells, r.faces);
  const int n = std::max(r.nbndcells, 0);
  r.xbnd = Array1<float>(n, 0.0f);
  r.ybnd = Array1<float>(n, 0.0f);
  for (int j = 1; j <= n; ++j) {
    r.xbnd(j) = g_geo.lon(r.cells(j));
    r.ybnd(j) = g_geo.lat(r.cells(j));
  }
  // A string of two cells or fewer gets no set-up along it, as the other level strings.
  if (n <= 2) r.wsecorr = false;
  r.wsebnd = Array1<float>(n, 0.0f);
  r.wsebnd0 = Array1<float>(n, 0.0f);
  r.wsebndww = Array1<float>(n, 0.0f);
}

// Stops when the database covers none of the string's cells (the string would be held at a dead
// level), naming the files and the cells' extent; warns of cells and nodes without data.
void check_gaps(const std::string& tdbname, const std::string& tdbpath, const PROJ_TYPE& tdbproj, int n,
                const Array1<float>& x, const Array1<float>& y, const TDB_GAPS& gaps, const std::string& what,
                const std::string& card) {
  if (n > 0 && gaps.nouter >= n) {
    float x0 = x(1), x1 = x(1), y0 = y(1), y1 = y(1);
    for (int j = 2; j <= n; ++j) {
      x0 = std::min(x0, x(j)), x1 = std::max(x1, x(j));
      y0 = std::min(y0, y(j)), y1 = std::max(y1, y(j));
    }
    std::vector<std::string> lines = {
        "Tidal database " + rtrim(tdbname) + " covers none of the cells of a boundary string", "  String: " + what,
        rtrim(card).empty() ? std::string("  Named by its TIDAL_DATABASE_BEGIN block") : card};
    const std::vector<std::string> files = tdb_input_files(tdbname, tdbpath);
    for (const std::string& file : files) lines.push_back("  Database file: " + file);
    if (files.empty()) lines.push_back("  Database folder: " + rtrim(tdbpath));
    PROJ_TYPE named = tdbproj;
    ASSIGN_PROJ_NAMES(named);
    auto num = [](float v) {
      char b[32];
      std::snprintf(b, sizeof b, "%.7g", static_cast<double>(v));
      return std::string(b);
    };
    lines.push_back("  The string's cells in the database's projection (" + rtrim(named.hcoordsysname) + "): x " +
                    num(x0) + " to " + num(x1) + ", y " + num(y0) + " to " + num(y1));
    lines.push_back("  Check the database block's NAME, PATH and HORIZONTAL_PROJECTION and the grid's projection");
    diag_error_lines(lines);
  }
  if (gaps.nouter > 0)
    DIAG_PRINT_WARNING("Tidal database gives no data at some cells of a boundary string", "  String: " + what,
                       "  Cells without data: " + fmt::I0(gaps.nouter),
                       "  Their amplitudes and phases are set to 0");
  if (gaps.nunread > 0)
    DIAG_PRINT_WARNING("Tidal database harmonic file ends before every wanted node was read",
                       "  String: " + what, "  Nodes without data: " + fmt::I0(gaps.nunread),
                       "  Their amplitudes and phases are set to 0");
}

// Each database constituent against the table: 1..37, 0 steady, -1 unknown.
std::vector<int> table_index(const Array1<std::string>& tname, int ntc, const Array1<std::string>& tcname,
                             Array1<float>& tcspeed, bool gridded, const std::string& what) {
  std::vector<int> index(static_cast<size_t>(std::max(ntc, 0)), -1);
  for (int k = 1; k <= ntc; ++k) {
    const std::string u = rtrim(TOUPPER(tcname(k)));
    int j = 0;
    for (int t = 1; t <= tname.size() && j == 0; ++t)
      if (rtrim(tname(t)) == u) j = t;
    if (j == 0 && u != "STEADY") j = -1;
    index[static_cast<size_t>(k - 1)] = j;
    if (j == -1 && gridded)
      DIAG_PRINT_ERROR("Tidal constituent not found in the constituent table: " + rtrim(tcname(k)),
                       "  A gridded tidal database has no speed for it",
                       "  Remove it from the CONSTITUENTS card", "  String: " + what);
    if (j == -1) constituent_warning("Tidal constituent not found", tcname(k), tcspeed(k));
    // A steady constituent is a constant level.
    if (j == 0 && gridded) tcspeed(k) = 0.0f;
  }
  return index;
}

// Nodal factors and equilibrium arguments of the constituents the table knows, their speeds
// checked against the table's; then everything in radians and smoothed along the string.
void factors_radians_smoothing(const std::vector<int>& index, const Array1<float>& tspeed, const Array1<float>& tf,
                               const Array1<float>& tvu, int ntc, const Array1<std::string>& tcname,
                               Array1<float>& tcspeed, Array1<float>& f, Array1<float>& vu, Array2<float>& amp,
                               Array2<float>& phase, TDB_VEL* vel, int n, int tdbsmoothiter, int& tdbsmoothwidth) {
  f = Array1<float>(ntc, 1.0f);
  vu = Array1<float>(ntc, 0.0f);
  for (int k = 1; k <= ntc; ++k) {
    const int j = index[static_cast<size_t>(k - 1)];
    if (j <= 0) continue;
    if (tcspeed(k) < 0.0f) {
      tcspeed(k) = tspeed(j);
    } else if (std::fabs(tcspeed(k) - tspeed(j)) > 1.0e-4f) {
      constituent_warning("Invalid tidal constituent speed found in tidal database", tcname(k), tcspeed(k));
      continue;
    }
    f(k) = tf(j);
    vu(k) = tvu(j);
  }

  // Radians.
  const float rad = 0.017453292f;
  for (int k = 1; k <= ntc; ++k) {
    vu(k) *= rad;
    tcspeed(k) *= rad;
  }
  for (float& v : phase) v *= rad;
  if (vel) {
    for (float& v : vel->uphase) v *= rad;
    for (float& v : vel->vphase) v *= rad;
  }

  // Smoothing along the string, as vectors.
  if (tdbsmoothiter > 0 && tdbsmoothwidth > 2 && n > 0) {
    for (int k = 1; k <= ntc; ++k) {
      SMOOTHAMPDIR(tdbsmoothiter, tdbsmoothwidth, n, &amp(1, k), &phase(1, k));
      if (vel) {
        SMOOTHAMPDIR(tdbsmoothiter, tdbsmoothwidth, n, &vel->uamp(1, k), &vel->uphase(1, k));
        SMOOTHAMPDIR(tdbsmoothiter, tdbsmoothwidth, n, &vel->vamp(1, k), &vel->vphase(1, k));
      }
    }
  }
}

}  // namespace

void TDB_INIT(const std::string& tdbname, const std::string& tdbpath, PROJ_TYPE& tdbproj, int nbndcells,
              const Array1<float>& xbnd, const Array1<float>& ybnd, int tdbsmoothiter, int& tdbsmoothwidth,
              int ntcreq, Array1<std::string>& tcreq, int& ntc, Array1<std::string>& tcname,
              Array1<float>& tcspeed, Array1<float>& f, Array1<float>& vu, Array2<float>& amp,
              Array2<float>& phase, TDB_VEL* vel, float* tdbangle, const std::string& what,
              const std::string& card) {
  // 0. A name no reader knows is refused before the projection of its points is looked at.
  const bool known = begins(tdbname, "EC2001") || begins(tdbname, "EC2015") || begins(tdbname, "ENPAC2003") ||
                     begins(tdbname, "ENPAC2015") || begins(tdbname, "LEPROVOST") || begins(tdbname, "FES") ||
                     begins(tdbname, "TPXO");
  if (!known)
    DIAG_PRINT_ERROR("Invalid Tidal Database Name ", "  " + rtrim(tdbname),
                     "  Known names: EC2001, EC2015, ENPAC2003, ENPAC2015, LEPROVOST, FES95, FES2004", "  String: " + what);

  // 1. The constituent table of the start year.
  Array1<std::string> tname;
  Array1<float> tspeed, tf, tvu;
  Array1<int> species;
  TIDAL_DATA(g_time.startdatetime[0], tname, tspeed, species, tf, tvu);

  // 2. A database without its own projection is geographic NAD83 in degrees.
  if (tdbproj.hdatum == 2) {
    DIAG_PRINT_WARNING("Tidal Database Horizontal Projection not specified: taken as geographic NAD83 degrees; "
                       "give a HORIZONTAL_PROJECTION_BEGIN block in TIDAL_DATABASE_BEGIN for any other");
    tdbproj.hdatum = 1;
    tdbproj.hcoordsys = 0;
    tdbproj.hunits = 4;
    tdbproj.vdatum = 9;
    tdbproj.vunits = 2;
    tdbproj.voffset = 0.0f;
    ASSIGN_PROJ_NAMES(tdbproj);
  }

  // 3. The cell centres in the database's projection (copies; the record keeps grid values).
  const int n = std::max(nbndcells, 0);
  Array1<float> x(n, 0.0f), y(n, 0.0f);
  for (int j = 1; j <= n; ++j) {
    x(j) = xbnd(j);
    y(j) = ybnd(j);
  }
  if (g_geo.projfl.hdatum != tdbproj.hdatum)
    DIAG_PRINT_ERROR("Cannot convert between different Horizontal Projections",
                     "  Grid: " + rtrim(g_geo.projfl.hdatumname) + " " + rtrim(g_geo.projfl.hcoordsysname),
                     "  Tidal database: " + rtrim(tdbproj.hdatumname) + " " + rtrim(tdbproj.hcoordsysname),
                     "  String: " + what);
  PROJ_HORIZ_CONV(g_geo.projfl, tdbproj, n, x, y, "tidal database " + rtrim(tdbname) + " of string " + what);

  // 4. The reader.
  tcname.clear();
  tcspeed.clear();
  amp.clear();
  phase.clear();
  TDB_GAPS gaps;
  const bool mesh = begins(tdbname, "EC2001") || begins(tdbname, "EC2015") || begins(tdbname, "ENPAC2003") ||
                    begins(tdbname, "ENPAC2015");
  const bool gridded = !mesh && (begins(tdbname, "LEPROVOST") || begins(tdbname, "FES"));
  if (mesh) {
    // The mesh reader writes the cut mesh to "subgrid.grd" in the working folder: never over
    // one of the run's inputs.
    for (const auto& [kind, in] : run_input_files())
      if (same_file_name("subgrid.grd", in))
        DIAG_PRINT_ERROR("Tidal database sub-mesh file subgrid.grd would overwrite an input file",
                         "  It is the " + kind + ": " + in, "  String: " + what);
    TIDE_ADCIRC(tdbname, tdbpath, n, x, y, ntcreq, tcreq, ntc, tcname, tcspeed, amp, phase, vel, &gaps);
  } else if (gridded) {
    TIDE_FES(tdbname, tdbpath, n, x, y, ntcreq, tcreq, ntc, tcname, amp, phase, &gaps);
    tcspeed = Array1<float>(ntc, -1.0f);
  } else if (begins(tdbname, "TPXO")) {
    DIAG_PRINT_ERROR("Tidal database not supported: " + rtrim(tdbname), "  String: " + what);
  } else {
    DIAG_PRINT_ERROR("Invalid Tidal Database Name ", "  " + rtrim(tdbname), "  String: " + what);
  }
  check_gaps(tdbname, tdbpath, tdbproj, n, x, y, gaps, what, card);

  // 5. Each database constituent against the table; 6. nodal factors and equilibrium arguments;
  // 7. radians; 8. smoothing along the string, as vectors.
  const std::vector<int> index = table_index(tname, ntc, tcname, tcspeed, gridded, what);
  factors_radians_smoothing(index, tspeed, tf, tvu, ntc, tcname, tcspeed, f, vu, amp, phase, vel, n, tdbsmoothiter,
                            tdbsmoothwidth);

  // 9. The grid orientation (degrees) for turning the velocities. A mesh lies in its projection's
  // own axes (its velocities are east and north there): no turn.
  if (tdbangle) *tdbangle = vector_axes_angle(g_geo);
}

void bnd_setup_tdb(int s) {
  NTH_TYPE& r = g_bnd.nth_str(s);
  const std::string what = label("Tidal database string", s, r.bidfile, r.bidpath);
  read_and_place(r);
  TDB_INIT(r.tdbname, r.tdbpath, r.tdbproj, r.nbndcells, r.xbnd, r.ybnd, r.tdbsmoothiter, r.tdbsmoothwidth,
           r.ntcreq, r.tcreq, r.ntc, r.tcname, r.tcspeed, r.f, r.vu, r.amp, r.phase, nullptr, nullptr, what,
           r.tdbplace);
}

void bnd_setup_tdb_vel(int s) {
  NTHV_TYPE& r = g_bnd.nthv_str(s);
  const std::string what = label("Tidal database water level and velocity string", s, r.bidfile, r.bidpath);
  read_and_place(r);
  const int n = std::max(r.nbndcells, 0);
  for (Array1<float>* a : {&r.ubnd, &r.ubnd0, &r.vbnd, &r.vbnd0}) *a = Array1<float>(n, 0.0f);
  if (begins(r.tdbname, "LEPROVOST") || begins(r.tdbname, "FES"))
    DIAG_PRINT_ERROR("Invalid Boundary Specified", "  Cannot use the LEPROVOST, FES952 or FES2004 tidal databases",
                     "  These databases do not contain velocities.",
                     "  Either change the boundary condition or select",
                     "  a the tidal database which contains current velocities", "  such as EC2001 or ENPAC2003");
  TDB_VEL vel;
  TDB_INIT(r.tdbname, r.tdbpath, r.tdbproj, r.nbndcells, r.xbnd, r.ybnd, r.tdbsmoothiter, r.tdbsmoothwidth,
           r.ntcreq, r.tcreq, r.ntc, r.tcname, r.tcspeed, r.f, r.vu, r.amp, r.phase, &vel, &r.tdbangle, what,
           r.tdbplace);
  r.uamp = std::move(vel.uamp);
  r.uphase = std::move(vel.uphase);
  r.vamp = std::move(vel.vamp);
  r.vphase = std::move(vel.vphase);
}

}  // namespace tqr
