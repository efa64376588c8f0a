// Boundary conditions: the boundary records of every open-boundary kind, the boundary cards and
// blocks that create them, initialisation and summary.
//
// One record per boundary string, in a growable array per kind with its counter:
//
//   code  record     array, counter          boundary
//    1    Q_TYPE     q_str,    nqstr         flux (discharge)
//    2    TH_TYPE    th_str,   nthstr        tidal, harmonic or station constituents
//    3    H_TYPE     h_str,    nhstr         one water level (constant or curve) for the string
//    4    MH_TYPE    mh_str,   nmhstr        water level from a dataset, one series per cell
//    5    MHV_TYPE   mhv_str,  nmhvstr       water level and velocity from datasets
//    6    CS_TYPE    cs_str,   ncsstr        cross-shore boundary
//    7    NH_TYPE    nh_str,   nnhstr        water level nested in a parent simulation
//    8    NHV_TYPE   nhv_str,  nnhvstr       water level and velocity nested in a parent
//    9    NTH_TYPE   nth_str,  nnthstr       water level from a tidal database
//   10    NTHV_TYPE  nthv_str, nnthvstr      water level and velocity from a tidal database
//
// Records are created while the cards are read (bnd_cards.cpp), completed by BND_INIT after the
// grid is read and updated every step by the boundary evaluation. Growth keeps the records
// before the new one whole (with their arrays); a reference to a record held across a growth
// call is invalid afterwards, so callers address records by index.
//
// Times are hours from the run's start, water levels metres, angles as noted per field; -999
// marks a value that no card gave.
//
// Names used elsewhere for these fields (same meaning):
//   Q_TYPE     qconst = qvalue, qunits = iunits, nti / iorder = order, qfile / qpath =
//              datafile / datapath, nstage / stagecurv / qstagecurv = nrating / ratingwse /
//              ratingq
//   BND_DEF    Tread / Tide_read = tidalcardnew / tidalblockpending
//   TH..MHV    wwadjust = wsecorr, ioffset / wseoffcur / offsetcurv = offkind / offvalue /
//              offcurv
//   MH, MHV    wsecurv / ucurv / vcurv / vntimes / vinc = wsecurv2 / ucurv2 / vcurv2 /
//              nveltimes / velinc
//   NTH, NTHV  namereq = tcreq, rotangle = tdbangle;  NH, NHV  ipar = iparsim
//   NH, NHV    nordwse / nti = order, nordvel / ntiv = velorder, wsetimes = timeswse,
//              veltimes = timesvel, intpwts = intpwgt
//   PARSIM     parvel = needvel, parordwse / nti = parwseorder, parordvel / ntiv =
//              parvelorder, parnwse = wsewinstate, parnvel = velwinstate, parstartjul /
//              julstart = parstart, paroffset / tlag = parreltime, partype = parkind,
//              timefac = partscale, npar = parncells, nactpar = parnactive, maxnbrpar =
//              parnslots, xpar / ypar / dxpar / dypar = parx / pary / pardx / pardy, nbrpar /
//              nbrdirpar / nnbrpar / actpar = parcell2cell / pardirface / parncface /
//              paractive, xorgpar / yorgpar / angpar = parxorg / paryorg / parangle,
//              nelem / elempar = parnelem / parelem, telescoping = partel, grdpath =
//              parctypepath, wsetimes / veltimes = partimewse / partimevel, wsepar / upar /
//              vpar = parwse / paru / parv
//   CS_TYPE    wsexshore / xsu / xsv = xswse / xswork1 / xswork2
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "geospatial/bnd_geometry.h"
#include "geospatial/projection.h"
#include "utilities/array.h"

namespace tqr {

class TextInFile;

// Boundary type codes.
enum BndCode : int {
  kBndFlux = 1,
  kBndTidal = 2,
  kBndSingleWse = 3,
  kBndMultiWse = 4,
  kBndMultiWseVel = 5,
  kBndCrossShore = 6,
  kBndNestWse = 7,
  kBndNestWseVel = 8,
  kBndTdbWse = 9,
  kBndTdbWseVel = 10,
};

// Flux (river) string, code 1.
struct Q_TYPE {
  int idnum = 0;
  int istrtype = 0;   // 1 cell string, 2 node string
  int ifluxmode = 2;  // 1 constant discharge, 2 discharge series, 3 rating curve
  std::string bidfile, bidpath;  // boundary identity file and the string's path in it
  int nbndcells = 0;
  Array1<int> cells;  // (nbndcells) active cells
  Array1<int> faces;  // (nbndcells) open face of each cell
  int ntimes = 0;
  int inc = 1;              // search index into the series
  float convcoef = 0.667f;  // face weight = width * depth^convcoef
  float angle = -999.0f;    // inflow direction, degrees counter-clockwise from the grid x axis
  bool angleset = false;
  std::string angleplace;   // the card that gave a specified direction and its line
  float qflux = 0.0f;       // discharge of the string now, ramp applied, m3/s
  float qvalue = 0.0f;      // constant discharge in the units of iunits
  Array1<float> times;      // (ntimes)
  int nrating = 0;
  Array1<float> ratingwse;  // (nrating)
  Array1<float> qcurv;      // (ntimes)
  Array1<float> ratingq;    // (nrating)
  int iunits = 0;  // 0 m3/s per cell, 1 m3/s per string, 2 ft3/s per string, 3 ft3/s per cell
  int order = 1;
  int tsmoothwidth = 0, tsmoothiter = 0;
  std::string datafile, datapath;
};

// Tidal or harmonic constituents, code 2.
struct TH_TYPE {
  int idnum = 0;
  int istrtype = 0;
  int nbndcells = 0;
  std::string bidfile, bidpath;
  Array1<int> cells, faces;  // (nbndcells)
  bool istidal = true;  // tidal (nodal factors, equilibrium arguments) or harmonic
  std::string stationname;
  int ntc = 0;
  int order = 2;  // of the offset curve
  int inc = 1;
  Array1<float> amp, speed, phase, f, vu;  // (ntc) m, rad/h, rad, -, rad
  Array1<std::string> name;                // (ntc)
  float incangle = -999.0f;  // direction the tide comes from, radians, grid frame
  bool incangleset = false;
  Array2<float> phaselag;    // (nbndcells, ntc)
  float wsegradx = 0.0f, wsegrady = 0.0f;
  float wseoffset = 0.0f;
  Array1<float> wsebnd0, wsebnd, wseadj;  // (nbndcells)
  Array1<float> wsebndww;  // (nbndcells) only when wsecorr: level after the wind/wave correction
  bool wsecorr = true;  // wind and wave correction of the forced level
  std::string offfile, offpath;
  int offkind = 0;  // 0 none, 1 constant wseoffset, 2 offset curve
  int noff = 0;
  float offvalue = 0.0f;
  Array1<float> offtimes, offcurv;  // (noff)
};

// One water level (constant or curve) for the whole string, code 3.
struct H_TYPE {
  int idnum = 0;
  int istrtype = 0;
  std::string bidfile, bidpath;
  int nbndcells = 0;
  Array1<int> cells, faces;
  int ntimes = 0;  // below 1: wseconst applies
  int inc = 1;
  float wseconst = 0.0f;
  float wseoffset = 0.0f;
  float wsegradx = 0.0f, wsegrady = 0.0f;  // water-surface slopes along the grid axes
  Array1<float> wsebnd0, wsebnd, wseadj;
  Array1<float> wsebndww;        // (nbndcells) only when wsecorr: level after the wind/wave correction
  Array1<float> times, wsecurv;  // (ntimes)
  int interpmethod = 0;  // 1 piecewise polynomial, 2 cubic spline
  int order = 2;
  int tsmoothwidth = 0, tsmoothiter = 0;
  std::string datafile, datapath;
  bool wsecorr = true;
  std::string offfile, offpath;
  int offkind = 0;
  int noff = 0;
  float offvalue = 0.0f;
  Array1<float> offtimes, offcurv;
  int offinc = 1, offorder = 1;  // search index and interpolation order of the offset curve
};

// Water level from a dataset, one series per cell, code 4.
struct MH_TYPE {
  int idnum = 0;
  int istrtype = 0;
  std::string bidfile, bidpath;
  int nbndcells = 0;
  Array1<int> cells, faces;
  int ntimes = 0, inc = 1;
  float wseoffset = 0.0f;
  Array1<float> wsebnd, wsebnd0;
  Array1<float> times;     // (ntimes)
  Array2<float> wsecurv2;  // (ntimes, nbndcells)
  int order = 2;
  int tsmoothiter = 0, tsmoothwidth = 0;
  int ssmoothiter = 0, ssmoothwidth = 0;
  std::string offfile, offpath;
  int offkind = 0;
  std::string datafile, datapath;
};

// Water level and velocity from datasets, code 5.
struct MHV_TYPE {
  int idnum = 0;
  int istrtype = 0;
  std::string bidfile, bidpath;
  int nbndcells = 0;
  Array1<int> cells, faces;
  int ntimes = 0, inc = 1;
  float wseoffset = 0.0f;
  Array1<float> wsebnd, wsebnd0;
  int nveltimes = 0, velinc = 1;
  Array1<float> ubnd, ubnd0, vbnd, vbnd0;  // (nbndcells) grid axes
  Array1<float> times;                     // (ntimes)
  Array2<float> wsecurv2;                  // (ntimes, nbndcells)
  Array1<float> veltimes;                  // (nveltimes)
  Array2<float> ucurv2, vcurv2;            // (nveltimes, nbndcells)
  int order = 2;
  int tsmoothwidth = 0, tsmoothiter = 0;
  int veltsmoothwidth = 0, veltsmoothiter = 0;
  int ssmoothiter = 0, ssmoothwidth = 0;
  int velssmoothiter = 0, velssmoothwidth = 0;
  std::string offfile, offpath;
  int offkind = 0;
  std::string datafile, datapath;
  std::string veldatafile, veldatapath;
};

// Cross-shore boundary, code 6; its arrays belong to the flow solver's cross-shore treatment.
struct CS_TYPE {
  int idnum = 0;
  int istrtype = 0;
  std::string bidfile, bidpath;
  int nbndcells = 0;
  Array1<int> cells, faces;
  Array1<float> xswse, xswork1, xswork2;  // (nbndcells)
};

// Water level nested in a parent simulation, code 7. The set-up adds its interpolation data.
struct NH_TYPE {
  int idnum = 0;
  int istrtype = 0;
  std::string bidfile, bidpath;
  int nbndcells = 0;
  Array1<int> cells, faces;
  Array1<float> xbnd, ybnd;  // (nbndcells) cell centres
  int order = 1;
  float wseoffset = 0.0f;
  Array1<float> wsebnd0, wsebnd;
  bool wseout = false;
  std::string wseoutfile;
  int iparsim = 0;  // index into parsim
  // Weights from the parent's points to the boundary cells (source-list form of INTPCOEF:
  // intpidx(0, k) the number of parent points used, intpidx(1..nintp, k) their ids).
  int nintp = 0;
  Array2<int> intpidx;    // (0..nintp, nbndcells)
  Array2<float> intpwgt;  // (nintp, nbndcells)
  // The string's own window: parent levels interpolated to its cells, oldest first.
  bool wseloaded = false;
  Array1<float> timeswse;  // (order + 1) hours of this run
  Array2<float> wsewin;    // (nbndcells, order + 1); -999 where the parent has no value
  bool gapwarned = false;  // cells left without a level were reported
};

// Water level and velocity nested in a parent simulation, code 8.
struct NHV_TYPE {
  int idnum = 0;
  int istrtype = 0;
  std::string bidfile, bidpath;
  int nbndcells = 0;
  Array1<int> cells, faces;
  Array1<float> xbnd, ybnd;
  int order = 1, velorder = 1;
  float wseoffset = 0.0f;
  Array1<float> wsebnd0, wsebnd;
  Array1<float> ubnd0, ubnd, vbnd0, vbnd;
  bool wseout = false, velout = false;
  std::string wseoutfile, veloutfile;
  int iparsim = 0;
  int nintp = 0;           // as NH_TYPE; one table serves level and velocity
  Array2<int> intpidx;
  Array2<float> intpwgt;
  bool wseloaded = false, velloaded = false;
  Array1<float> timeswse, timesvel;  // (order + 1), (velorder + 1)
  Array2<float> wsewin;              // (nbndcells, order + 1)
  Array2<float> uwin, vwin;          // (nbndcells, velorder + 1); 0 where the parent has no value
  bool gapwarned = false;
};

// Water level from a tidal database, code 9. ntc .. tcname are filled by the database set-up:
// speeds rad/h, phases and equilibrium arguments rad.
struct NTH_TYPE {
  int idnum = 0;
  int istrtype = 0;
  std::string bidfile, bidpath;
  int nbndcells = 0;
  Array1<int> cells, faces;
  Array1<float> xbnd, ybnd;
  float wseoffset = 0.0f;
  Array1<float> wsebnd, wsebnd0;
  Array1<float> wsebndww;       // (nbndcells) level after the wind/wave correction
  int ntcreq = 0;               // 0: the database reader chooses
  Array1<std::string> tcreq;    // (ntcreq)
  int ntc = 0;
  Array2<float> amp, phase;     // (nbndcells, ntc)
  Array1<float> f, vu, tcspeed; // (ntc)
  Array1<std::string> tcname;   // (ntc)
  std::string tdbname, tdbpath;
  std::string tdbplace;         // the card that opened the database sub-block and its line
  PROJ_TYPE tdbproj;
  bool wseout = false;
  int tdbsmoothiter = 0, tdbsmoothwidth = 0;  // -999 from a block that gave none
  bool wsecorr = true;
};

// Water level and velocity from a tidal database, code 10.
struct NTHV_TYPE {
  int idnum = 0;
  int istrtype = 0;
  std::string bidfile, bidpath;
  int nbndcells = 0;
  Array1<int> cells, faces;
  Array1<float> xbnd, ybnd;
  float wseoffset = 0.0f;
  Array1<float> wsebnd0, wsebnd, ubnd0, ubnd, vbnd0, vbnd;
  Array1<float> wsebndww;
  int ntcreq = 0;
  Array1<std::string> tcreq;
  int ntc = 0;
  Array2<float> amp, uamp, vamp, phase, uphase, vphase;  // (nbndcells, ntc)
  Array1<float> f, vu, tcspeed;
  Array1<std::string> tcname;
  std::string tdbname, tdbpath;
  std::string tdbplace;
  PROJ_TYPE tdbproj;
  bool wseout = false, velout = false;
  int tdbsmoothiter = 0, tdbsmoothwidth = 0;
  float tdbangle = 0.0f;  // grid orientation, degrees, kept for turning the velocity constituents
  bool wsecorr = true;
};

// One parent simulation, shared by every nested string whose block names the same parent grid
// file. The parent set-up adds its grid data and time windows.
struct PARSIM_TYPE {
  int parkind = 0;  // 1 a run of this model, 2 an external circulation model
  bool needvel = false;
  int parwseorder = 1, parvelorder = 1;  // largest orders of the strings that use it
  // Solution level (from 1) of the newest level in each window; 0 while it is not loaded.
  int wsewinstate = 0, velwinstate = 0;
  float parstart = -999.0f;    // parent start, day number on the scale of startjul
  float parreltime = -999.0f;  // parent start, hours after this run's start
  std::string parctlfile, pargridfile;
  std::string parwsefile, parwsepath, parvelfile, parvelpath;
  PROJ_TYPE parproj;

  // Parent grid: cells (this model) or mesh nodes (external model), in file order.
  std::string parctypepath;  // cell-type path inside a model-data grid file
  bool partel = false;       // telescoping grid
  bool parmesh = false;      // polygonal mesh: nodes and triangles as an external model's
  float parxorg = 0.0f, paryorg = 0.0f, parangle = 0.0f;  // origin (m), orientation (deg)
  int parncells = 0, parnactive = 0, parnslots = 0;
  Array1<float> parx, pary;    // cell centres in the parent frame, or mesh nodes
  Array1<float> pardx, pardy;  // cell widths
  Array1<int> paractive, parncface;
  Array2<int> parcell2cell, pardirface;  // (parnslots, parncells); side codes 1..4
  int parnelem = 0;
  Array2<int> parelem;  // (3, parnelem) mesh triangles

  // Time windows: file time x partscale + parreltime = hours of this run.
  float partscale = 0.0f;
  Array1<float> partimewse, partimevel;  // (order + 1), oldest first
  Array2<float> parwse, paru, parv;      // (parncells, order + 1)
  // ASCII solution files stay open from the first level read to the end of the run.
  std::shared_ptr<TextInFile> wsestream, velstream;
};

struct BND_DEF {
  float veldamp = 0.0f;  // velocity damping of open water-level boundaries, 0..100
  // Node strings of the polygonal mesh file (filled by READ_2DM, counted up from nnodestr).
  int nnodestr = 0;
  Array1<NODESTR_TYPE> nodestr;
  // All open-boundary strings of every type, filled by the boundary set-up.
  int nbndstr = 0;
  Array1<BND_TYPE> bnd_str;
  // Closed boundary faces: the (cell, face) pairs whose dummy neighbour no string uses, in
  // increasing cell order and, within a cell, increasing face order.
  int nbndcf = 0;
  Array1<int> ibndcell, ibndface;  // (nbndcf)

  int nqstr = 0, nthstr = 0, nhstr = 0, nmhstr = 0, nmhvstr = 0, ncsstr = 0, nnhstr = 0,
      nnhvstr = 0, nnthstr = 0, nnthvstr = 0;
  Array1<Q_TYPE> q_str;
  Array1<TH_TYPE> th_str;
  Array1<H_TYPE> h_str;
  Array1<MH_TYPE> mh_str;
  Array1<MHV_TYPE> mhv_str;
  Array1<CS_TYPE> cs_str;
  Array1<NH_TYPE> nh_str;
  Array1<NHV_TYPE> nhv_str;
  Array1<NTH_TYPE> nth_str;
  Array1<NTHV_TYPE> nthv_str;
  int nparsim = 0;
  Array1<PARSIM_TYPE> parsim;
  // The open faces of the water-level strings in the pressure correction, as BOUND_PP took them
  // out of the solved rows: cell, face and coefficient (nppopen in use; sized once by BOUND_PP).
  int nppopen = 0;
  Array1<int> ppcell, ppface;
  Array1<float> ppcoef;

  // Flat tidal cards: the last cell-string card created its own record / a constituent block
  // created a record that waits for its cell-string card.
  bool tidalcardnew = false;
  bool tidalblockpending = false;
};
extern BND_DEF g_bnd;

// Empties the module before the cards are read: veldamp, every counter and the flat tidal flags.
// Arrays and the closed-face list are left as they are (the counters bound every use).
void BND_DEFAULT();
void BND_CARDS(const std::string& card, bool& found);
void BND_INIT();
// Stops the run when strings of two kinds (flux and water level, say) open the same face of a
// cell, naming both; strings may meet at a corner cell through different faces. The start-up runs it after BND_INIT.
void BND_CHECK_SHARED_FACES();
void BND_PRINT();

// Growth routines: one record at the end of its array, counter + 1, the type's defaults.
// TH, H, MH and MHV records take the offset kind of the boundary block being read (0 outside).
void FLUX_ALLOC();
void TIDAL_ALLOC();
void SINGLEWSE_ALLOC();
void MULTIWSE_ALLOC();
void MULTIWSEVEL_ALLOC();
void XSHORE_ALLOC();

// Completes the blank one of a parent grid and control file from the other and checks that
// they exist (a missing control file only warns).
void CHECK_PARENT_FILES(std::string& gridfile, std::string& ctlfile);

// Copies the value of every open-boundary cell to the dummy cell behind its open face.
void BNDCOPY2GHOST(Array1<float>& values);
// Sets the fluxes of the open faces of flux and cross-shore strings and through structures from
// the current boundary forcing.
void BNDFLUX();
// Corrects the flux of every open face of the water-level strings between wet cells with the
// solved pressure correction (the imposed level's correction in the dummy cell against the
// cell's), as the cell's row was solved with it: the string cells' storage change then equals
// their faces' water. Before PVFC scales the corrections for the next iteration.
void BND_PVFC();
// Evaluates the forcing of every open-boundary string at the current model time.
void BND_EVAL();
// The level each water-level string imposes at its middle cell max(1, nbndcells/2), strings in
// the order tidal and harmonic, single, multiple, multiple with velocity, nested, nested with
// velocity, tidal database, tidal database with velocity. `put(level, start, ramped)` gets the
// level of the string's own evaluation at time thrs (hours) before the ramp and the cell's ramp
// start level; a nested string gives the level it imposed last (ramped true). The evaluation
// works on copies: no record changes, search indices included.
void BND_WSE_MIDDLE(float thrs, const std::function<void(float level, float start, bool ramped)>& put);
// Distributes the current discharge of every flux string over its open faces as face velocities.
void BNDRIVER_VEL();
// Sets the fluxes of the open faces (cells, faces)(1..n) from the ghost-cell velocities behind them.
void FLUXBND(int n, const Array1<int>& cells, const Array1<int>& faces);
// The warning of a flux string whose faces do not carry its specified discharge.
void bnd_flux_warning(int idnum, float specified, float calculated);
// Boundary treatment of the assembled momentum equations: open-boundary faces of every string,
// then dry cells u = v = 0, su = sv = 0, sp = spu = spv = -1 and wet cells spu = spv = sp with the
// wall drag, then structures (bnd_uv.cpp; its routines in bnd_rows.h).
void BOUND_UV();
// Boundary treatment of the assembled pressure-correction equation: dry-cell rows, flux faces
// cut, forced levels through the ghost cells, then structures (bnd_pp.cpp).
void BOUND_PP();
// Boundary treatment of an equation for the pressure itself: flux faces cut, forced levels
// imposed through the ghost pressures; no dry-cell rows, cross-shore strings or structures
// (bnd_p_wse.cpp). No run path calls it.
void BOUND_P();
// Boundary values in the ghost cells instead of coefficients: flux ghosts take the cell's depth,
// water-level ghosts the forced level with its pressure, depth and velocity (bnd_p_wse.cpp). No
// run path calls it.
void BOUND_WSE();

}  // namespace tqr
