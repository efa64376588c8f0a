// Start-up of nesting: parent records (kind, grid or mesh, time mapping, windows) and nested
// strings (cells, state, weights from the parent's points); and the two stand-alone set-ups that
// prepare one parent for one list of points.
#include <cmath>
#include <string>

#include "boundaries/bnd_strings.h"
#include "flow/flow.h"
#include "geospatial/coord_convert.h"
#include "geospatial/geo.h"
#include "geospatial/mesh_fort14.h"
#include "interpolation/intp_weights.h"
#include "io/ascii_textfile.h"
#include "nesting/nesting.h"
#include "utilities/diag_lib.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"
#include "utilities/time_helpers.h"

namespace tqr {

namespace {

constexpr float kRadius = 1.0e6f;  // taper distance of points outside the parent grid
constexpr float kDeg2Rad = 0.017453292f;

bool unset(double v) { return std::fabs(v + 999.0) < 1.0e-4; }

// Start of this run as a day number, in double precision.
double run_start_day() {
  const auto& s = g_time.startdatetime;
  return static_cast<double>(JULDAY(s[0], s[1], s[2])) + (s[3] * 3600.0 + s[4] * 60.0 + s[5]) / 86400.0;
}

// The grid of a parent of this model, by the kind its card file named. A mesh's nodes are world
// positions in the parent's projection: they are brought into this run's, as an external model's.
void read_parent_grid(PARSIM_TYPE& p) {
  p.parmesh = FILEEXT(rtrim(p.pargridfile)) == "2dm";
  if (p.parmesh) {
    p.parnslots = 3;
    READ_PARENT_MESH_2DM(p.pargridfile, p.parncells, p.parx, p.pary, p.parnelem, p.parelem);
    p.parnactive = p.parncells;
    // The nodes must lie within the range of the projection the parent's card file gives them.
    const std::string what = "parent mesh " + rtrim(p.pargridfile) + " in the projection of " + rtrim(p.parctlfile);
    PROJ_CHECK_RANGE(p.parproj, p.parncells, p.parx.data(), p.pary.data(), what);
    PROJ_HORIZ_CONV(p.parproj, g_geo.projfl, p.parncells, p.parx, p.pary, what);
    return;
  }
  p.parnslots = p.partel ? 6 : 4;
  if (!p.partel && upper(FILEEXT(rtrim(p.pargridfile))) == "CART")
    READ_PARENT_GRID_CART(p.pargridfile, PARENT_TQCARDS_VERSION(p.parctlfile), p.parnactive, p.parncells, p.parx,
                          p.pary, p.pardx, p.pardy, p.parcell2cell, p.pardirface, p.parncface, p.paractive, p.parxorg,
                          p.paryorg, p.parangle);
  else if (p.partel)
    READ_PARENT_GRID_TEL(p.pargridfile, p.parnactive, p.parncells, p.parx, p.pary, p.pardx, p.pardy,
                         p.parcell2cell, p.pardirface, p.parncface, p.paractive);
  else
    READ_PARENT_GRID_VOQA(p.pargridfile, p.parctypepath, p.parnactive, p.parncells, p.parx, p.pary, p.pardx,
                          p.pardy, p.parcell2cell, p.pardirface, p.parncface, p.paractive);
}

bool is_flow_parent(const std::string& ctlfile) {
  const std::string ext = FILEEXT(rtrim(ctlfile));
  return ext.size() >= 7 && ext.compare(0, 7, "tqcards") == 0;
}

void flow_parent(PARSIM_TYPE& p) {
  p.parkind = 1;
  double start = -999.0;
  READ_PARENT_TQCARDS(p.parctlfile, start, p.pargridfile, p.parproj, p.parctypepath, p.parxorg, p.paryorg,
                      p.parangle, p.partel, p.parwsefile, p.parwsepath, &p.parvelfile, &p.parvelpath);
  read_parent_grid(p);
  // Cell centres stay in the parent's own frame, the boundary points are brought into it; a mesh's
  // nodes are brought into this run's projection.
  p.partscale = 1.0f;
  if (unset(p.parstart) && !unset(start)) p.parstart = static_cast<float>(start);
  if (unset(p.parreltime)) {
    if (unset(start))
      DIAG_PRINT_ERROR("Parent simulation has no start time: " + rtrim(p.parctlfile),
                       "  Give STARTING_DATE_TIME or RELATIVE_START_TIME in its parent block",
                       "  or a start card in the parent card file");
    // Hours between the two starts from day numbers in double precision (a single-precision day
    // number resolves only minutes).
    p.parreltime = static_cast<float>((start - run_start_day()) * 24.0);
  }
}

void adcirc_parent(PARSIM_TYPE& p) {
  p.parkind = 2;
  p.parnslots = 3;
  if (unset(p.parreltime))
    DIAG_PRINT_ERROR("Parent simulation has no start time: " + rtrim(p.parctlfile),
                     "  RELATIVE_START_TIME or STARTING_DATE_TIME is needed in its parent block");
  Array1<float> depth;
  READ_GRID14(rtrim(p.pargridfile), p.parnelem, p.parncells, p.parx, p.pary, depth, p.parelem);
  depth.clear();
  p.parnactive = p.parncells;
  PROJ_TYPE& pr = p.parproj;
  if (pr.hdatum == 2 || pr.hcoordsys == kProjLocal) {
    DIAG_PRINT_WARNING("No horizontal projection defined for ADCIRC grid", "   Assuming Geographic, NAD83, Degrees");
    pr.hdatum = 1;
    pr.hcoordsys = 0;
    pr.hzone = 0;
    pr.hunits = 4;
    pr.vdatum = 9;
    pr.vunits = 2;
    pr.voffset = 0.0f;
  }
  PROJ_HORIZ_CONV(pr, g_geo.projfl, p.parncells, p.parx, p.pary, "parent mesh " + rtrim(p.pargridfile));
  p.partscale = 1.0f / 3600.0f;
}

void allocate_windows(PARSIM_TYPE& p) {
  const int n = std::max(p.parncells, 0);
  p.partimewse.resize(std::max(p.parwseorder + 1, 0), 0.0f);
  p.parwse.resize(n, std::max(p.parwseorder + 1, 0), 0.0f);
  p.wsewinstate = 0;
  if (!p.needvel) return;
  p.partimevel.resize(std::max(p.parvelorder + 1, 0), 0.0f);
  p.paru.resize(n, std::max(p.parvelorder + 1, 0), 0.0f);
  p.parv.resize(n, std::max(p.parvelorder + 1, 0), 0.0f);
  p.velwinstate = 0;
}

// Weights from a parent's points to n points given in the flow grid's projection.
void parent_weights(const PARSIM_TYPE& p, int n, const Array1<float>& x, const Array1<float>& y, int& nintp,
                    Array2<int>& idx, Array2<float>& wgt) {
  INTPCOEF c;
  if (p.parkind == 1 && !p.parmesh) {
    // Into the parent's projection, then (inside the builder) into its frame.
    Array1<float> xp = x, yp = y;
    PROJ_HORIZ_CONV(g_geo.projfl, p.parproj, n, xp, yp, "parent simulation grid " + rtrim(p.pargridfile));
    FLOW_GRID_REF g;
    // Every parent cell in file order is a candidate; inactive ones carry no level.
    g.ncells = g.ncellsD = p.parncells;
    g.nfacemax = p.parnslots;
    g.xorigin = p.parxorg;
    g.yorigin = p.paryorg;
    g.gridangle = p.parangle;
    g.x = &p.parx;
    g.y = &p.pary;
    g.dx = &p.pardx;
    g.dy = &p.pardy;
    g.cell2cell = &p.parcell2cell;
    g.idirface = &p.pardirface;
    g.ncface = &p.parncface;
    INTERP_COEF_TEL2PTS(g, n, xp, yp, kRadius, c);
    nintp = 4;
  } else {
    INTERP_COEF_TRI2PTS(p.parnelem, p.parncells, p.parx, p.pary, p.parelem, n, x, y, kRadius, c);
    nintp = 3;
  }
  idx = std::move(c.intpidx);
  wgt = std::move(c.intpwgt);
}

Array1<float> zeros(int n) { return Array1<float>(std::max(n, 0), 0.0f); }

// The water-level part of either nested record.
template <class R>
void setup_wse(R& r) {
  READ_BNDSTR(r.bidfile, r.bidpath, r.istrtype, r.idnum, r.nbndcells, r.cells, r.faces);
  const int n = r.nbndcells;
  r.xbnd = zeros(n);
  r.ybnd = zeros(n);
  for (int k = 1; k <= n; ++k) {
    r.xbnd(k) = g_geo.lon(r.cells(k));
    r.ybnd(k) = g_geo.lat(r.cells(k));
  }
  r.timeswse = zeros(r.order + 1);
  r.wsebnd = zeros(n);
  r.wsebnd0 = zeros(n);
  r.wsewin.resize(std::max(n, 0), std::max(r.order + 1, 0), 0.0f);
  r.wseloaded = false;
  parent_weights(g_bnd.parsim(r.iparsim), n, r.xbnd, r.ybnd, r.nintp, r.intpidx, r.intpwgt);
}

}  // namespace

void NEST_PARENT_SETUP() {
  BND_DEF& b = g_bnd;
  for (int i = 1; i <= b.nparsim; ++i) {
    PARSIM_TYPE& p = b.parsim(i);
    if (is_flow_parent(p.parctlfile))
      flow_parent(p);
    else
      adcirc_parent(p);
    allocate_windows(p);
  }
}

void NEST_STRINGS_SETUP() {
  BND_DEF& b = g_bnd;
  for (int i = 1; i <= b.nnhstr; ++i) setup_wse(b.nh_str(i));
  for (int i = 1; i <= b.nnhvstr; ++i) {
    NHV_TYPE& r = b.nhv_str(i);
    setup_wse(r);
    const int n = std::max(r.nbndcells, 0), levels = std::max(r.velorder + 1, 0);
    r.timesvel = zeros(r.velorder + 1);
    for (Array1<float>* a : {&r.ubnd, &r.ubnd0, &r.vbnd, &r.vbnd0}) *a = zeros(n);
    r.uwin.resize(n, levels, 0.0f);
    r.vwin.resize(n, levels, 0.0f);
    r.velloaded = false;
  }
}

void NEST_RELEASE_PARENT_GRIDS() {
  BND_DEF& b = g_bnd;
  // The activity stays: levels of this model's solutions are spread over the active cells.
  for (int i = 1; i <= b.nparsim; ++i) {
    PARSIM_TYPE& p = b.parsim(i);
    p.pardx.clear();
    p.pardy.clear();
    p.parncface.clear();
    p.parcell2cell.clear();
    p.pardirface.clear();
    p.parelem.clear();
  }
}

void NESTPARENTTQR_INIT(const std::string& ctlfile, double& start, std::string& gridfile, int& ncells,
                        PROJ_TYPE& proj, int n, const Array1<float>& x, const Array1<float>& y, int& nintp,
                        Array2<int>& idx, Array2<float>& wgt, std::string& wsefile, std::string& wsepath,
                        std::string* velfile, std::string* velpath, float* angle) {
  proj = PROJ_TYPE{};
  PROJ_UNDEF(0, proj);
  proj.hzone = 0;
  proj.voffset = 0.0f;
  proj.hdatumname = proj.hcoordsysname = proj.hunitsname = proj.vdatumname = proj.vunitsname = "";
  if (!velfile || !velpath) velfile = velpath = nullptr;
  PARSIM_TYPE p;
  p.parkind = 1;
  p.parctlfile = ctlfile;
  p.pargridfile = gridfile;
  p.parproj = proj;
  READ_PARENT_TQCARDS(ctlfile, start, p.pargridfile, p.parproj, p.parctypepath, p.parxorg, p.paryorg, p.parangle,
                      p.partel, wsefile, wsepath, velfile, velpath);
  read_parent_grid(p);
  if (angle) *angle = (g_geo.gridangle - (p.parmesh ? 0.0f : p.parangle)) * kDeg2Rad;
  gridfile = p.pargridfile;
  proj = p.parproj;
  ncells = p.parncells;
  parent_weights(p, n, x, y, nintp, idx, wgt);
}

void NESTPARENTADCIRC_INIT(const std::string& meshfile, int& nnodes, PROJ_TYPE& proj, int n,
                           const Array1<float>& x, const Array1<float>& y, int& nintp, Array2<int>& idx,
                           Array2<float>& wgt, std::string& wsefile, std::string& wsepath, TextInFile& wsestream,
                           std::string* velfile, std::string* velpath, TextInFile* velstream, float* angle) {
  // Codes 0: the mesh is taken as NAD27 geographic.
  PROJ_UNDEF(0, proj);
  proj.hzone = 0;
  PARSIM_TYPE p;
  p.parkind = 2;
  Array1<float> depth;
  READ_GRID14(rtrim(meshfile), p.parnelem, nnodes, p.parx, p.pary, depth, p.parelem);
  depth.clear();
  p.parncells = nnodes;
  PROJ_HORIZ_CONV(proj, g_geo.projfl, nnodes, p.parx, p.pary, "parent mesh " + rtrim(meshfile));
  parent_weights(p, n, x, y, nintp, idx, wgt);

  auto open_ascii = [](TextInFile& f, const std::string& name) {
    std::string line;
    if (!f.open(native_path(name)) || !f.read_line(line) || !f.read_line(line))
      DIAG_PRINT_ERROR("Parent file ends before its first time level: " + name);
  };
  const std::string wname = rtrim(wsefile);
  if (!file_exists(wname)) DIAG_PRINT_ERROR("Could not find parent water level solution file: ", wname);
  const std::string wext = FILEEXT(wname).substr(0, 2);
  if (wext == "63") {
    wsepath.clear();
    open_ascii(wsestream, wname);
  } else if (wext == "h5" && rtrim(wsepath).empty()) {
    wsepath = "Datasets/Water Surface Elevation (63)";
  }
  if (!velfile || !velpath) return;
  const std::string vname = rtrim(*velfile);
  if (!file_exists(vname)) DIAG_PRINT_ERROR("Could not find parent current velocity solution file: ", vname);
  const std::string vext = FILEEXT(vname).substr(0, 2);
  if (vext == "64") {
    velpath->clear();
    if (velstream) open_ascii(*velstream, vname);
  } else if (vext == "h5" && rtrim(*velpath).empty()) {
    *velpath = "Datasets/Depth-averaged Velocity (64)";
    DIAG_PRINT_WARNING("Path not specified for depth-averaged current velocity in VOQA file",
                       "  Setting path to default: ", *velpath);
  }
  if (angle) *angle = g_geo.gridangle * kDeg2Rad;
}

}  // namespace tqr
