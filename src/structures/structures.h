// Hydraulic structures: settings, initialisation and summary, and the hooks by which they act on
// the wet state, the flow equations, the transport equations and the bed.
//
// Tide gates, weirs and rubble mounds cover lists of cells: the cells of all structures of a
// kind stand in one flat array, and a pointer array indexed from 0 holds for each structure the
// position of its last cell (structure k owns entries ptr(k-1)+1 .. ptr(k)). Cell ids are
// full-grid ids as read until initialisation maps them to active cells. Orientation codes are
// face directions (1 north, 2 east, 3 south, 4 west) of the sea side; the bay side is the
// opposite direction. Coefficient pairs: second index 1 for flow from the bay, 2 from the sea.
#pragma once

#include <string>
#include <vector>

#include "utilities/array.h"

namespace tqr {

// One tide gate of a TIDEGATE_STRUCT_BEGIN block.
struct TG_TYPE {
  int ncell = 0;
  Array1<int> icell;  // full-grid cell ids
  float distcoef = 0.0f;
  int orient = 1;
  float coefbay = 0.0f, coefsea = 0.0f;
  float openhgt = 0.0f;  // m
  float elevbot = 0.0f;  // m
  int meth = 1;
  int schedtype = 1;  // 1 regular, 2 designated, 3 open on ebb, 4 uncontrolled
  int regstart = 0, regfreq = 0, regdur = 0;  // whole hours
  int nsched = 0;  // schedule values: 3 regular, twice the designated openings
  Array1<int> desstart, desdur;  // nsched/2 each, whole hours
};

// One weir of a WEIR_STRUCT_BEGIN block.
struct WR_TYPE {
  int numcells = 0;
  Array1<int> cells;
  float distcoef = 0.0f;
  int orient = 1;
  int cresttype = 1;  // 1 sharp, 2 broad
  float coefbay = 0.0f, coefsea = 0.0f;
  float crestelev = 0.0f;  // m
  int method = 1;
};

// One culvert of a CULVERT_STRUCT_BEGIN block, as read. Pairs: (1) bay end, (2) sea end.
struct CV_TYPE {
  Array1<int> cellids = Array1<int>(2, 0);
  int shape = 2;  // 1 circle, 2 box
  bool flapgate = false;
  float radius = 0.0f, height = 0.0f, width = 0.0f, length = 0.0f;  // m
  float darcyf = 0.04f, manningn = 0.025f;
  Array1<float> invelev = Array1<float>(2, 0.0f);  // m
  Array1<float> entryloss = Array1<float>(2, 0.0f);
  Array1<float> exitloss = Array1<float>(2, 0.0f);
  Array1<float> outangle = Array1<float>(2, 0.0f);  // degrees
};

// One rubble mound of a RUBBLE_MOUND_BEGIN block. A constant of 0 (method 0) means that the
// property is taken cell by cell from its dataset.
struct RM_TYPE {
  int numcells = 0;
  std::string name;
  Array1<int> cells;
  float rockdiam = 0.0f;   // m
  float porosity = 0.0f;   // fraction
  float basedepth = 0.0f;  // m, positive down
  std::string rockdiamfile, rockdiampath, porosityfile, porositypath;
  std::string basedepthfile, basedepthpath, methodfile, methodpath;
  int method = 0;  // 1 Sidiropoulou et al., 2 Kadlec and Knight, 3 Ward
  int numfilled = 0;
};

// Where the structures of one kind were given: the card format and the card that first gave it.
struct STRUCT_SOURCE {
  int format = 0;  // 0 none, 1 one-line card, 2 kind block, 3 per-structure blocks
  std::string place;
};

struct STRUCT_DEF {
  int ntg = 0, nwr = 0, ncv = 0, nrm = 0;

  // Tide gates (Ng cells in all)
  Array1<int> idtg;  // 0:ntg
  Array1<int> celltg;
  Array1<float> distcoeftg;
  Array1<int> opentg;
  Array1<float> qtg, dqtg1, dqtg2;
  Array1<int> orienttg;
  Array2<float> coeftg;  // (ntg, 2)
  Array1<float> openhgttg, elevtg;
  Array1<int> methtg, dirseatg, dirbaytg;
  Array1<float> qtottg;
  Array1<std::string> orientnametg;  // "North", "East ", "South", "West "
  Array1<std::string> schednametg;   // schedule type name, 12 characters
  Array1<int> schedtypetg;
  Array1<int> idschedtg;  // 0:ntg
  Array1<float> schedtg;  // hours

  // Weirs (Nw cells in all)
  Array1<int> idwr;  // 0:nwr
  Array1<int> cellwr;
  Array1<float> distcoefwr;
  Array1<float> qwr;
  Array1<float> dqwr1;  // by the downstream water level
  Array1<float> dqwr2;  // by the upstream water level
  Array1<int> orientwr, cresttypewr;
  Array2<float> coefwr;  // (nwr, 2)
  Array1<float> elevwr;
  Array1<int> methwr, dirseawr, dirbaywr;
  Array1<float> qtotwr;
  Array1<std::string> crestnamewr;   // "SHARP", "BROAD"
  Array1<std::string> orientnamewr;  // "NORTH", "EAST ", "SOUTH", "WEST "

  // Culverts
  Array2<int> cellcv;  // (ncv, 2): bay-side cell, sea-side cell
  Array1<int> typecv;  // 1 circular, 2 box
  Array1<std::string> typenamecv;
  Array1<int> flapcv;
  Array1<float> widthcv, radcv, hgtcv;  // m
  Array1<float> elevbaycv, elevseacv, lengthcv;
  Array1<float> entrybaycv, exitbaycv, entryseacv, exitseacv;
  Array1<float> darcycv, manncv;
  Array1<float> anglebaycv, angleseacv;  // radians
  Array1<float> qcv, velcv;
  Array1<float> dqcv1;  // by the sea-side water level
  Array1<float> dqcv2;  // by the bay-side water level
  Array2<double> bedcv;  // (ncv, 2): the end cells' beds before the culverts lowered them to their inverts, m

  // Rubble mounds
  Array1<int> idrm;  // 0:nrm
  Array1<int> cellrm;
  Array1<float> diamrm, porrm;
  Array1<float> baserm;  // m, positive down
  Array1<int> methrm;
  Array1<float> forcharm, forchbrm;
  // Per-cell values of the mound datasets (ncellsfull; positions 1..ncells in active order)
  Array1<float> rmidcell, rmdiamcell, rmporcell, rmbasecell, rmmethcell;
  std::string rmidfile, rmidpath = "Empty";
  std::string rmdiamfile, rmdiampath = "Empty", rmporfile, rmporpath = "Empty";
  std::string rmbasefile, rmbasepath = "Empty", rmmethfile, rmmethpath = "Empty";
  int rmcoefflag = 0;  // 1: initialisation computes the block mounds' Forchheimer coefficients
  Array1<int> rmcellflag;  // (ncellsD) position of each rubble-mound cell in cellrm, 0 elsewhere
  // The discharges the last pressure-correction assembly took (gate cells, weir cells,
  // culverts): the transport of the step carries the water that the continuity moved.
  Array1<float> qtgpp, qwrpp, qcvpp;
  // (ncellsD) The share of what method-1 gates and weirs draw from each cell that the cell can
  // give (its water over the step against all its structures' draws together), each giving face
  // held to its own cell's share; and the shares of the last pressure-correction assembly.
  Array1<float> give, givepp;
  // (ncellsD) The share of its width's part of a mesh gate's or weir's water that each receiving
  // cell takes: below 1 in a pocket (cells beside the structure that no water leaves but back
  // through it), filled no higher than the level the water comes from; and the shares of the last
  // assembly.
  Array1<float> take, takepp;

  // Records of the per-structure blocks
  Array1<TG_TYPE> tgstruct;
  int ntgstruct = 0;
  Array1<WR_TYPE> wr_str;
  int nwrstr = 0;
  Array1<CV_TYPE> cv_str;
  int ncvstr = 0;
  Array1<RM_TYPE> rm_str;
  int nrmstr = 0;

  // Card pass: the format each kind came in (tide gates, weirs, culverts, rubble mounds), and
  // the place of a TIDE_GATE card still waiting for its schedule card.
  STRUCT_SOURCE source[4];
  std::string tgschedpending;
  // Place of the card that gave the cells of each per-structure block record, by kind (the
  // records in order); a kind given otherwise names the card of its source.
  std::vector<std::string> cellplace[4];
};
extern STRUCT_DEF g_struct;

// Resets the whole module, records included, before the cards are read.
void STRUCT_DEFAULT();
// Structure card reader: the one-line cards are read here, the blocks by their readers below.
void STRUCT_CARDS(const std::string& card, bool& found);
// Stops the run when the cards left the structures incomplete (a TIDE_GATE card without its
// schedule card); the first thing initialisation does.
void STRUCT_CARDS_CHECK();
// Builds the run-time arrays from the block records and datasets, maps every structure cell to
// its active cell and adjusts the bed under the structures.
void STRUCT_INIT();
// Structure section of the start-up summary (console, then the diagnostic file).
void STRUCT_PRINT();
// Run-time arrays of the per-structure blocks (called by STRUCT_INIT when their records exist).
void TG_INIT();
void WEIR_INIT();
void CULVERT_INIT();
// Mound entries from the mound id dataset: properties from separate datasets packed in cell
// order, or (from interface version 13.3) read cell by cell from the datasets of the id file.
void NEW_STRUCT_INIT();
void TEST_NEW_STRUCT_INIT_V2();

// Block readers: each reads the lines after its begin card up to and including its end card.
void TIDE_GATE_BLOCK();
void TG_SCHEDULE_BLOCK();
void NEW_TG_BLOCK();
void WEIR_BLOCK();
void NEW_WEIR_BLOCK();
void CULVERT_BLOCK();
void NEW_CULVERT_BLOCK();
// Reads a mound block; `found` is cleared when the block holds a card it does not know.
void READ_RUBBLE_MOUND(bool& found);
// Each appends one record with the defaults of its type and raises its count.
void TG_ALLOC();
void WEIR_ALLOC();
void CULVERT_ALLOC();
void RUBBLE_MOUND_ALLOC();

// Linear (a, s/m) and quadratic (b, s^2/m^2) Forchheimer coefficients of rock of diameter d (m)
// and porosity n by method 1 (Sidiropoulou et al. 2007), 2 (Kadlec and Knight 1996) or 3 (Ward
// 1964), with the run's gravity and viscosity; false (a and b unchanged) for another method.
bool forchheimer_coefs(int method, float d, float n, float& a, float& b);

// Opens or closes the tide gates and sets the wet flags of tide-gate and weir cells to match.
void STRUCT_WETDRY();
// Sets mark(c) = value on every tide-gate and weir cell within mark's bounds (the cells whose wet
// flag STRUCT_WETDRY alone sets), in one pass over the structures' cells.
void STRUCT_MARK_FLAG_CELLS(Array1<int>& mark, int value);
// After the channel rules: the cells a structure spills onto from a wet side are wet, whatever
// water they hold (as the cells a river enters), so that what the structure passes reaches them.
// A dry cell taken wet starts at the level of the water it holds.
void STRUCT_WET_RECEIVERS();
// The starting levels a modeller gave (a cold start or an initial condition that is not a continued
// run's): a culvert end cell whose bed the culvert lowered to its invert is dry at that bed where
// the level given leaves it dry on the bed it was given, for the levels were written for that bed.
void STRUCT_START_LEVELS();
// Connection seeds of the ponding search: target = source on the cells of tide gates, weirs and
// culvert ends, and target = 1 on every wet (source = 1) neighbour of a tide-gate or weir cell.
void STRUCT_POND(const Array1<int>& source, Array1<int>& target);
// Closes every face of the rubble-mound cells to mixing (visk = 0 on both sides).
void STRUCT_VIS();
// The end-of-step overdraft pass of the flow (FLOW_RETURN_OVERDRAFT) takes back from a lacking
// cell a share of its face outflows and of the structures' draws alike:
// STRUCT_STEP_DRAWS gives the water (m3) the structures' draws of the completed step took from
// each cell (ncellsD; the discharges the step's continuity moved, at their present shares), or
// null when they took none.
const Array1<double>* STRUCT_STEP_DRAWS();
// Takes back the share share(c) of the draws from each cell c (each giving face of a gate or weir
// by the cell it draws from, a culvert by its giving end), holding the discharges and shares that
// the report, the transport and the next step read to match; returns the water (m3) each cell
// gains by it (what the receiving cells lose negative), in the module's work.
const Array1<double>& STRUCT_RETURN_DRAWS(const Array1<float>& share);
// After the cell velocities of a completed step (Cartesian and telescoping grids): doubles the
// velocity of the neighbours across the faces of open method-1 tide gates and weirs, no faster
// than the head across the structure allows.
void STRUCT_VELBND();
// Raises the sediment hard bottom at tide-gate cells to at least the gate's bottom elevation.
void STRUCT_HARDZB();
// Sets the face fluxes through the structures from their current state, each structure's
// discharge held to the water of the cells it draws from.
void STRUCT_FLUX();
// Terms of the structures in the momentum rows (acoef, su, sv, spu, spv) and in the
// pressure-correction rows (su, sp), added after every boundary term.
void STRUCT_UV();
void STRUCT_PP();
// Share of cell c's area that stores water: the porosity of a rubble-mound cell, 1 elsewhere.
float STRUCT_PORE_SHARE(int c);
// Bed change at structures (after each bed-change iteration of the sediment step).
void STRUCT_DZB();
// Structure terms of the concentration equation of sediment class ks.
void STRUCT_CTK(int ks);
// Exchange of a transported scalar through the structures: STRUCT_SCALAR sets the assembled rows
// (sp, acoef of the structures' neighbours; the salinity and temperature boundary routines call it
// last, through STRUCT_SAL and STRUCT_HEAT), STRUCT_SCALAR_INFLOW adds to the source `su` the
// inflow at the present field `phi` in every outer iteration of the scalar's step.
void STRUCT_SCALAR();
void STRUCT_SCALAR_INFLOW(const Array1<float>& phi, Array1<float>& su);
void STRUCT_SAL();
void STRUCT_HEAT();
// Reports the discharge through each structure.
void FLUXTHRUSTRUCTURE();

}  // namespace tqr
