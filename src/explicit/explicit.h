// The explicit flow solver's record (EXP_DEF) and its start-up, state and time-advance routines.
//
// Cartesian layout: water levels at cell centres, unit discharges (m2/s) on faces. Each cell owns
// its west face (qx, x quantities), its south face (qy, y quantities) and its south-west corner;
// the north and east faces of a cell are those of its north and east neighbours, the outer faces
// on the north and east edges those of the dummy cells there. Every kernel reads the old level
// (eta, qxold, qyold) and writes the new one (etanew, qx, qy); UPDATE_VARIABLES makes the new
// level the old one at the end of the step.
#pragma once

#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "explicit/explicit_sed.h"
#include "utilities/array.h"
#include "utilities/cardfile.h"

namespace tqr {

struct TH_TYPE;
struct Q_TYPE;

// A flux string in the explicit solver's face form (the shared boundary record stays as read).
struct FLUXDIR_TYPE {
  int fdsign = 1;        // +1 on a south or west side, -1 on a north or east side
  bool fdyface = true;   // the boundary faces are y faces (north or south side)
  Array1<int> cells;     // cell whose qx (x strings) or qy (y strings) is each boundary face
  Array1<float> times;   // series times, hours
  Array1<float> qunit;   // unit discharge series, m2/s (positive into the domain)
  float width = 0.0f;    // boundary length, m
  int plagrs = 0;        // search window of the series interpolation
  bool heldwarned = false;  // the "series ended" warning was given
};

// Along-string flow of a water-level boundary string: element j is the face between string cells
// j and j + 1 (the last element and pairs of one cell stay 0).
struct WABC_TYPE {
  std::string wname;
  Array1<float> qalong;    // unit discharge, m2/s, positive from cell j + 1 to cell j
  Array1<float> wseinc;    // level increment of string cell j since the start, m
  Array1<float> dsalong;   // distance between the two cell centres, m
  Array1<float> wdalong;   // face width, m
  Array1<int> sgnalong;    // +1 when positive qalong points along +x or +y
  Array1<int> cellalong;   // cell whose wave forcing applies (the north or east one)
  Array1<int> diralong;    // 1 x face, 2 y face, 0 no face
};

// Salinity accumulator of a cell between two salinity updates.
struct SALCELL_TYPE {
  float dcoef = 0.0f;   // diffusion coefficient: the eddy viscosity of a wet cell, 0 when dry
  double vol = 0.0;     // water volume at the last salinity update, m3
  double fluxx = 0.0;   // west-face unit discharge x step, summed over the interval, m2
  double fluxy = 0.0;   // south-face unit discharge x step, summed over the interval, m2
};

// Sediment record of a cell of the explicit transport.
struct SEDCELL_TYPE {
  float conc = 0.0f;     // depth-averaged suspended concentration (volume fraction)
  float concnew = 0.0f;  // concentration of the update before it is copied into conc
  float pickup = 0.0f;   // erosion flux, m/s of solid sediment
  float deposit = 0.0f;  // deposition flux, m/s of solid sediment
  float wdep = 0.0f;     // deposition velocity, m/s (A-D): the deposition flux over the concentration
  float vol = 0.0f;      // water volume, m3
  float seddiff = 0.0f;  // horizontal diffusion coefficient, m2/s
  float qmx = 0.0f;      // x unit discharge x step, summed over the sediment interval, m2
  float qmy = 0.0f;      // the same in y
};

// Cohesive sediment record of a cell.
struct COHCELL_TYPE {
  float conc = 0.0f, concnew = 0.0f;  // concentration and its update (volume fraction)
  float pickup = 0.0f, deposit = 0.0f;  // erosion and deposition fluxes, m/s
  float wdep = 0.0f;      // settling velocity of the deposition, m/s
  float seddiff = 0.0f;   // horizontal diffusion coefficient, m2/s
  float taubcoh = 0.0f;   // bed shear stress of the last cohesive step, N/m2
  float tauce = 0.0f;     // critical shear stress for erosion, N/m2
  float taucd = 0.0f;     // critical shear stress for deposition, N/m2
  double vol = 0.0;       // water volume at the previous update, m3
  double qmx = 0.0, qmy = 0.0;  // summed face discharges x step, then the mean unit discharges
};

struct EXP_DEF : EXPSED_DEF {
  // ---- Set by the explicit card pass (READCARDFILE_EXP) ----
  float dtexp = 0.0f;     // explicit time step, s (copy of the flow time step)
  float hdryexp = 0.0f;   // explicit drying depth, m (copy of the minimum depth)
  int lundopt = 1;        // option handed to the legacy Lund-VANT and A-D formulas
  float salinterval = 0.0f;  // salinity update interval, s
  float extrapcoef = 0.0f;   // boundary advection extrapolation coefficient
  // Water-level offset series of the water-level boundaries
  bool modbc = false;
  std::vector<float> modbctime, modbcval;  // hours, m
  int modbcidx = 1;
  // Cohesive sediment constants
  float cohe = 0.0f, cohtaue = 0.0f, cohtaud = 0.0f, cohwsmax = 0.0f, cohcmax = 0.0f,
        cohcpeak = 0.0f, cohwsebc = 0.0f, cohdiff = 1.0f;
  std::string cohbcfile;
  bool cohbcin = false;
  bool cohtcvar = false;
  int ncohtc = 0;
  std::vector<float> cohtcdep, cohtcero, cohtcdepo;  // depth below datum, erosion, deposition
  // Rubble mounds (cells in full-grid numbers as given on the card)
  bool structxon = false, rmxon = false;
  int nrmx = 0;
  std::vector<int> rmxcell, rmxcell0;
  std::vector<float> rmxpor, rmxdep0, rmxhc, rmxa, rmxb;
  float rmxbase = 0.0f;
  // Culverts (end cells in full-grid numbers as given on the card)
  bool culonx = false;
  int nculx = 0;
  std::vector<int> culx1, culx2;
  std::vector<float> culinvx, culdiax, culfricx, cullenx;
  // Rain and evaporation: the hourly file stays open for the run
  bool rfon = false;
  std::string rffile;
  std::shared_ptr<std::ifstream> rfin;
  float rffracro = 0.0f;

  // ---- Set by the first card pass (BALANCECHECK_CARDS) ----
  bool balcheck = false;
  double balinterval = 0.0;  // s

  // ---- Set by the explicit start-up settings (PRESTART_EXP) ----
  bool expadv = false;      // advection terms of the Cartesian momentum on
  bool exptermon = true;    // mixing terms of the Cartesian momentum on
  float extrapwt1 = 1.0f;   // outflow extrapolation weight
  float extrapwt2 = 0.0f;   // inflow extrapolation weight (extrapcoef)
  float tstartexp = 0.0f;   // start time, hours
  bool wavesexp = false;    // coupled with the spectral wave model
  bool sedlegacy = false, legwatanabe = false, leglundvant = false, legadeq = false;
  double slopecoefd = 0.0;
  double twopid = 0.0, rhowhalf = 0.0, rhoweighth = 0.0, awatfac = 0.0;
  float porfac = 1.0f;      // 1 / (1 - porosity) of the legacy bed change

  // ---- Cartesian state (INITIALIZE_FLOW_ARRAYS); extent ncellsD ----
  Array2<int> activity;     // (ncellsD, 3): -1 computed by the kernels, 0 set elsewhere
  Array1<int> ghostcell;    // (ncellsD - ncells): active cell that dummy cell ncells+j mirrors
  Array1<float> qx, qy, qxold, qyold, etanew, uface, vface;
  Array1<float> momxx, momyy, momxy, momyx, momdivx, momdivy;
  Array1<float> rhorel, ucsed, vcsed;
  int ncornercells = 0, nghostcorners = 0;
  Array1<int> cornercells;
  Array2<int> ghostcorners;  // (4, nghostcorners): N, Q, i, NW

  // ---- Boundaries (INITIALIZE_BC, INITIALIZE_EXTRAPOLATIONS_CWR) ----
  std::vector<FLUXDIR_TYPE> fluxdir;  // one per flux string
  // Outflow pairs of the water-level boundary cells: (row, 1) the cell whose face is written,
  // (row, 2) the interior cell whose parallel face is the source. In a telescoping run both
  // columns hold face numbers: the boundary face and its source face.
  int nextn = 0, nexte = 0, nexts = 0, nextw = 0;
  Array2<int> iextn, iexte, iexts, iextw;

  // ---- Along-string flow of the water-level strings (INITIALIZE_WABC) ----
  bool wabcwave = false;               // coupled with the wave model
  std::vector<WABC_TYPE> swabc, twabc, mwabc;  // single strings, first tidal string, multiple

  // ---- Rubble mounds of the Cartesian kernels (filled by the structure set-up) ----
  int nrm = 0;
  Array1<int> rmcell;   // active cells of the mounds
  Array1<float> rmpor;  // their porosity
  int nrmu = 0, nrmv = 0;
  Array1<int> rmucell, rmvcell;            // cells whose west (south) face lies in a mound
  Array1<float> rmulen, rmua, rmub, rmvlen, rmva, rmvb;  // flow length (m), coefficients A, B

  // ---- Culverts of the explicit step (filled by the structure set-up) ----
  int ncul = 0;
  Array1<int> culcell1, culcell2;  // active end cells; positive discharge flows from 1 to 2
  Array1<float> culq;              // discharge of the last step, m3/s
  int nculcells = 0;
  Array1<int> culcells;            // distinct end cells, ascending

  // ---- Volume the depth film adds when a cell loses more than it holds ----
  Array1<double> filmvol;  // (ncellsD) m3 added per cell since the start
  double startfilm = 0.0;  // m3 the start's film of 0.9 hdryexp added to the cells it raised
  Array1<float> etascratch;  // level with dry cells at the bed, for the level-gradient output

  // ---- Telescoping layout (INITIALIZE_FLOW_ARRAYS_TEL) ----
  // Slots of a cell, two per side, clockwise from the north side: 1 and 2 north (western,
  // eastern), 3 and 4 east (northern, southern), 5 and 6 south (eastern, western), 7 and 8 west
  // (southern, northern); a side with one neighbour fills its first slot. x faces (normal along
  // x) and y faces are numbered separately; each active cell owns its west and south faces, and
  // the face in its first east (north) slot when the neighbour there is a dummy cell. Every face
  // array starts at element 0, which stands for "no face" and holds 0.
  int nghostpair = 0, nfacesx = 0, nfacesy = 0, nregcell = 0, nirrcell = 0;
  int nwsefacex = 0, nwsefacey = 0;
  int nregfacex = 0, nirrfacex = 0, nregfacey = 0, nirrfacey = 0;
  Array2<int> ghostpair;           // (2, nghostpair): active cell, dummy cell across one face
  Array2<int> cellnbr, cellface;   // (8, ncells): neighbour and face in each slot; 0 none
  Array1<int> regcell, irrcell;    // cells with one neighbour on every side, and the others
  // x faces (y faces: north cell for east, south cell for west, widths from dx)
  Array2<int> facecellx, facecelly;  // (4, 0:nfaces): east (north) cell, west (south) cell,
                                     // the two partner cells of the level gradient
  Array2<int> facenbrx, facenbry;    // (4, 0:nfaces): first and second east (north) faces of the
                                     // east (north) cell, first and second west (south) faces
                                     // of the west (south) cell
  Array1<float> facewidthx, facewidthy;  // (0:nfaces) m, the smaller size of the two cells
  Array1<char> facebndx, facebndy;       // (0:nfaces) 1 when one cell is a dummy cell
  Array1<char> facewetx, facewety;       // (0:nfaces) 1 when the face is open for flow
  Array1<char> facestrx, facestry;       // (0:nfaces) 1 between two consecutive cells of a
                                         // water-level string: no momentum along a string
  Array2<int> xstencil, ystencil;        // (8, 0:nfaces) cross stencil
  Array2<float> xgradwt, ygradwt;        // (4, 0:nfaces) level-gradient weights
  Array1<char> xcoarsew, ycoarses;       // (0:nfaces) the west (south) cell is the coarser
  Array1<float> qfx, qfxold, ufx, qfy, qfyold, vfy;  // (0:nfaces) m2/s and m/s
  Array2<float> momfxx, momfyy;          // (2, 0:nfaces) momentum flux towards the two faces
  Array1<float> momfxy, momfyx;          // (0:nfaces) momentum flux across the face's end
  Array1<float> cfluxx, cfluxy;          // (0:nfaces) flux of a transported quantity
  Array1<int> wsefacex, wsefacey;        // west (south) faces of single level-string cells
                                         // at the west (south) edge
  Array1<int> regfacex, irrfacex, regfacey, irrfacey;  // face classes, ascending
  Array1<int> irrxslot, irryslot;        // per irregular face: which east (north) face of the
                                         // coarser west (south) cell it is; 1 otherwise
  Array1<double> qfsumx, qfsumy;         // (nfaces) face discharges x dtexp since the last
                                         // explicit sediment step, m3/m

  // ---- Transport records (INITIALIZE_TRANSPORT, INITIALIZE_TRANSPORT_TEL); extent ncellsD ----
  Array1<SALCELL_TYPE> salcell;   // salinity on
  Array1<SEDCELL_TYPE> sedcell;   // sediment transport on, or the legacy A-D formulation
  Array1<float> qsx, qsy;         // legacy transport rate per cell
  Array1<float> dzbexp;           // legacy bed change since the last morphology update, m
  float morphclock = 0.0f;        // time since the last legacy morphology update, s
  bool cohesive = false;          // cohesive sediment formulation on
  Array1<COHCELL_TYPE> cohcell;   // cohesive switch on
  Array1<double> fsalx, fsaly;    // telescoping faces: unit discharge x step over the salinity
                                  // interval (the sediment interval's are qfsumx, qfsumy)
  // Cohesive inflow of the flux strings (COHES_FLOW_BC_INPUT): two records held
  std::shared_ptr<CardFile> cohbcstream;  // the inflow file, read forward for the later records
  int cohbcline = 0;              // lines of the inflow file read so far
  bool cohbcended = false;        // the file holds no record after the second one held
  Array1<float> cohbctime;        // (2) hours
  Array2<float> cohbcconc;        // (2, nqstr) volume fraction
  int maxqcells = 0;
  Array2<int> cohbccell;          // (nqstr, maxqcells) cell receiving each string cell's inflow;
                                  // 0 beyond a string's cells

  // ---- Suspended-load updates of the A-D and cohesive formulations ----
  // Sediment volume flux through each cell's x (west) and y (south) face, m3/s; the entries of
  // dummy cells stay 0 unless a boundary update writes them. Their own arrays, so no other step's
  // fluxes reach these updates.
  Array1<float> susfluxx, susfluxy;
  Array1<int> suslevelcells;  // cells of the imposed water-level strings, string by string (A-D)

  // ---- Salinity step, rain and evaporation, culvert transport, balance check ----
  float salclock = 0.0f;          // flow time since the last salinity update, s
  // Salt flux of each face (ppt m3/s) of the last salinity update: Cartesian cells' west (x) and
  // south (y) faces, extent ncellsD; telescoping faces 0..nfaces, entry 0 held at 0.
  Array1<float> salfluxx, salfluxy;
  Array1<double> culmass;         // (ncellsD) salt or sediment content of culvert cells in a step
  bool culvolwarned = false;      // a culvert cell without water was warned about
  float rfrain = 0.0f, rfevap = 0.0f;  // depths of the rain record last applied, m
  int rfline = 0;                 // lines of the rain file read so far
  bool rfvolwarned = false;       // a cell that evaporation left without water was warned about
  // Telescoping balance check: accumulators (m3, m4/s, ppt m3) and the open log files
  double balclock = 0.0;
  double massin = 0.0, massout = 0.0, masstot = 0.0, massprev = 0.0;
  double momin = 0.0, momout = 0.0, momtot = 0.0, momprev = 0.0;
  double momfric = 0.0, momwind = 0.0, mompres = 0.0;
  double salin = 0.0, salout = 0.0, saltot = 0.0, salprev = 0.0;
  double sedbal[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  std::shared_ptr<std::ofstream> balmass, balmom, balsal, balsed;
  // ---- Explicit sediment step (SED_EXP, SED_EXP_TEL) ----
  // Class flux through the faces, kg/s, positive towards +x (+y): Cartesian, entry j the west
  // (south) face of cell j, dummy entries only at north and east flux strings (0 elsewhere);
  // telescoping, entry f face f (0:nfaces). Kept apart from the flow's and salinity's arrays.
  Array1<float> sedfx, sedfy;
  Array1<float> seddfx, seddfy;  // telescoping: diffusive flux of each face, kg/s (0:nfaces)
  Array1<float> seddsum;         // telescoping: each cell's diffusive inflow, kg/s (ncellsD)
  bool sedratewarned = false;    // the zero-speed inflow-rate warning was given
  Array2<float> btkheld;         // (cell, class) correction factors of the stored mass V C / btk
  Array2<double> sedheld;        // (cell, class) mass stored plus face inflow of the interval, kg
  // ---- Legacy Watanabe and Lund-VANT rates, bed change and morphology (EXP_LEGACY_START) ----
  float reposeslope = 0.0f;    // tangent of the repose angle of the rate avalanching
  bool hbexp = false;          // hard-bottom limits on (the sediment model's hard bottom listed)
  bool thetacritcard = false;  // THETA_CRITICAL was given (the legacy start-up replaces it)

  // ---- Time loop ----
  int ncycle = 20, icycle = 20;  // update cycle of the refreshes and the step's place in it
  bool cyclefirst = true;
  float sedclock = 0.0f;         // flow time since the last explicit sediment step, s
  float dredgetimer = 0.0f;      // flow time since the last dredging, s
  float rftime = 0.0f;           // rain clock: model time since the last whole hour of the rain, s
  double rfstart = 0.0;          // model time the rain hours count from, s
  int rfcount = 0;               // rain records applied
  int nsteptot = 0;              // step total of the progress line
  bool continued = false;        // the run continues from an explicit run's hot-start file
};
extern EXP_DEF g_exp;

void EXP_DEFAULT();

// Balance-check card of the first card pass: "BalanceCheck" followed by the interval in seconds.
void BALANCECHECK_CARDS(const std::string& card, bool& found);
// Second pass over the card file for the cards only the explicit solver reads.
void READCARDFILE_EXP();
// Settings derived from the cards (term switches, weights, legacy sediment family, intervals).
void PRESTART_EXP();
// Releases the implicit solver's work arrays that nothing in an explicit run reads.
void ZIMPLICIT_VAR_DEALLOCATE();

// Cartesian arrays, ghost-cell map, corner lists and the starting water level.
void INITIALIZE_FLOW_ARRAYS();
// Fills every dummy cell of `values` (extent ncellsD) from the active cell it mirrors.
void UPDATEDUMMYCELLS(Array1<float>& values);

// Step opening: step count, model clock, hours and ramp.
void EXP_TIMING();
// Place of the step in the update cycle: a new cycle (cyclefirst) every ncycle steps.
void EXP_UPDATE_CYCLE();
// Step closing: the new level becomes the old one; dummy cells take their active cell's level.
void UPDATE_VARIABLES();

// Progress line " N of M time steps" at the interval of EXPLICIT_PRINT_INTERVAL (default 300 s,
// 30 s for steps below 0.25 s), to the console and the diagnostic file.
void EXP_PROGRESS_LINE();

// Console helpers that no run path calls.
void ZPRINT_HEADER();
void PRINT_STATUS();
void SMOOTH(float* values, int n, int passes);

// ---- Set-ups and kernels of the explicit step ----
void INITIALIZE_ACTIVITYARRAY();
// A boundary string's cells in order, each once (the boundary reader lists a corner cell once per
// open face).
std::vector<int> exp_string_cells(const Array1<int>& cells, int n);
// The cells of the water-level strings the explicit solver imposes: every single string, the first
// tidal string only, every multiple string and, when asked, every multiple string with velocities.
std::vector<std::vector<int>> exp_level_string_cells(bool with_velocity_strings);
// The cells of flux string k, each once; stops the run on a string the explicit solver cannot
// impose (no cells, a rating curve, a cell that is not active).
std::vector<int> exp_flux_string_cells(int k);
void INITIALIZE_BC();
// The unit-discharge series of flux string k (a constant discharge as a series of one value),
// from its boundary record, over the width of its boundary faces (d.width, which must be set).
void EXP_FLUX_SERIES(FLUXDIR_TYPE& d, const Q_TYPE& q, int k);
void INITIALIZE_WABC();
void INITIALIZE_EXTRAPOLATIONS_CWR();
void INITIALIZE_TRANSPORT();
void INITIALIZE_STRUCTURES_CWR();
void UPDATE_WSE_BC();
// Level of a tidal (with nodal factors and the start hours) or harmonic string at timehrs.
float EXP_TIDAL_LEVEL(const TH_TYPE& r, float timehrs, float starthrs);
void UPDATE_Q_BC();
void UPDATE_UV_FROM_QXQY();
// UPDATE_UV_FROM_QXQY, the depths of every cell, UPDATE_Q_AND_U_EXTRAPOLATIONS and the cell-centred
// velocities of the Cartesian step in one parallel region, with the same results.
void UPDATE_VELOCITIES_AND_DEPTHS();
void UPDATE_Q_AND_U_EXTRAPOLATIONS();
void DERIVATIVEEXP();
void DISWALLEXP();
void UPDATE_MOMENTUM();
// Whether a cell's level stops the step: not a number, or above 1000 m over a wet bed (a dry cell
// keeps its bed's level, however high the bed lies).
inline bool exp_level_out_of_range(float eta, float zb, float hdry) {
  return eta != eta || (eta > 1000.0f && eta - zb > hdry);
}
// The first cell (lowest index) of cells 1..n whose level is out of range; n + 1 when none.
int exp_first_level_out_of_range(int n);
// Stops the run naming cell i, its level, bed and depth, the time and step, and the cause.
[[noreturn]] void exp_stop_level_out_of_range(int i);
void UPDATE_WETDRY();
void UPDATE_WSE();
// UPDATE_MOMENTUM, UPDATE_WETDRY and UPDATE_WSE in one parallel region (a pass for the momentum
// fluxes, one for the faces, one for continuity), with the same results.
void UPDATE_MOMENTUM_WETDRY_WSE();
void UPDATE_WABC();
// Adds each string cell's along-string increment to its imposed level (eta and etanew).
void EXP_ADD_WABC_INCREMENTS();
void UPDATE_SEDTRANS();
void SED_EXP();
// Sediment boundary values (inflow capacity and concentration) and the bed of the water-level
// string cells where water leaves, on each grid.
void ZSEDBND_EVAL_EXP();
void ZSEDBND_EVAL_EXP_TEL();
void ZBNDZB_EXP();
void ZBNDZB_EXP_TEL();
// Cartesian sediment discharge sums: each cell's west and south face discharge x dtexp added
// (every step), and their reset (after each explicit sediment step).
void EXP_SUM_CELL_DISCHARGES();
void EXP_CLEAR_CELL_SUMS();
// After a bed change (sediment step or dredging): dummy cells take their active cell's bed, the
// bed gradients and face beds follow, and with `depths` the depths are taken from the levels.
void EXP_BED_REFRESH(bool depths);
// Salinity: discharges summed every step; on the step that completes the interval
// (SALINITY_CALC_INTERVAL, every step without it) the boundary values and the concentration
// update over the elapsed time.
void UPDATE_SALINITY();
void UPDATE_SALINITY_BC();
void UPDATE_SALT_CONC();
void RAIN_EVAP();
void UPDATE_CULVERTS();
// Discharge (m3/s, positive from end a to end b) of a circular culvert between two levels.
float EXP_CULVERT_DISCHARGE(float eta_a, float eta_b, float inv, float dia, float fric, float len);
// Volume (m3) the depth film has added since the start, summed over the cells in order.
double EXP_FILM_VOLUME();
// Water-level gradient of the output: the level with dry cells taken at their bed.
void EXP_ETAGRAD();
// ---- Telescoping layout, set-ups and kernels ----
// Face tables, stencils, face classes, gradient indexes, cell arrays and the starting level of a
// telescoping run, built from the landed grid (g_geo).
void INITIALIZE_FLOW_ARRAYS_TEL();
// Cross stencils of all x faces, then of all y faces; face classes and slot tables.
void EXP_STENCILS_TEL();
void EXP_FACE_CLASSES_TEL();
// Partner cells and weights of the level gradient across faces between cells of different size.
void EXP_GRADIENT_INDEXES_TEL();
// Pairs (boundary face, source face) of the water-level string cells with dummy neighbours.
void INITIALIZE_EXTRAPOLATIONS_CWR_TEL();
// Cell-centred velocities from the face discharges: regular cells, then irregular cells, then
// the dummy cells of the ghost pairs.
void EXP_TEL_CELL_VELOCITIES();
// Sediment face sums: each face's discharge x dtexp added (every step), and their reset (after
// each explicit sediment step).
void EXP_TEL_SUM_FACE_DISCHARGES();
void EXP_TEL_CLEAR_FACE_SUMS();
// Step closing of the telescoping run: new level and face discharges become the old ones.
void UPDATE_VARIABLES_TEL();
void INITIALIZE_ACTIVITYARRAY_TEL();
void INITIALIZE_BC_TEL();
void INITIALIZE_WABC_TEL();
void INITIALIZE_TRANSPORT_TEL();
// Opens the balance logs and takes the first totals; a continued run keeps the accumulators it
// restored and the lines its logs hold up to its start, and appends to them.
void INIT_BALANCECHECK_TEL();
void UPDATE_Q_BC_TEL();
void UPDATE_UV_FROM_QXQY_TEL();
void UPDATE_Q_AND_U_EXTRAPOLATIONS_TEL();
void UPDATE_WETDRY_TEL_PRE();
void UPDATE_ADVECTION_TEL();
void UPDATE_ADVECTION_TEL_REG();
void UPDATE_MOMENTUM_TEL();
void UPDATE_MOMENTUM_TEL_REG();
void UPDATE_WETDRY_TEL();
void UPDATE_WSE_TEL();
void SED_EXP_TEL();
void UPDATE_SALINITY_TEL();
void UPDATE_SALINITY_BC_TEL();
void UPDATE_SALT_CONC_TEL();
void BALANCECHECK_TEL();
// Balance totals (water, momentum measure, salt) and the salt crossing the open boundaries in
// the salinity interval just completed.
void BALANCECHECK_TEL_MASS();
void BALANCECHECK_TEL_MOM();
void BALANCECHECK_TEL_SAL_MASS();
void BALANCECHECK_TEL_SAL_FLUX();

// ---- Initial conditions and hot starts ----
// Active cells of `eta` take the level of the initial condition the card file names (nothing
// changes on a cold start or without a level in it).
void EXP_IC_LEVEL(Array1<float>& eta);
// Face unit discharges from the initial condition's velocities (after the activity arrays), of
// the Cartesian and of the telescoping layout.
void EXP_IC_DISCHARGES();
void EXP_IC_DISCHARGES_TEL();
// The legacy suspended concentrations from the initial condition's concentration.
void EXP_IC_TRANSPORT();
// A hot start from an explicit run's hot-start file puts back its explicit state exactly; false
// when the initial condition holds none (it then starts as built from the level and velocities).
bool EXP_HOT_RESTORE();
// One model-data hot-start file of an explicit run.
void EXP_HOT_WRITE_VOQA(const std::string& file, const std::string& path);

}  // namespace tqr
