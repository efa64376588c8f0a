// Nesting: boundary forcing taken from a parent simulation (a stored run of this model or of the
// ADCIRC circulation model) and the growth of the tidal-database records.
//
// Start-up (BND_INIT): NEST_PARENT_SETUP reads every parent's card file and grid (or mesh) into
// its PARSIM_TYPE record and allocates its time windows; NEST_STRINGS_SETUP reads every nested
// string and builds its weights from the parent's points; NEST_RELEASE_PARENT_GRIDS then drops
// the parent connectivity (centres and windows stay). Every implicit step (BND_EVAL):
// PAR_WSE_EVAL / PAR_VEL_EVAL advance each parent's window of solution levels to timehrs once,
// then NEST_WSE_EVAL / NEST_VEL_EVAL turn them into each string's forcing values.
//
// Parent time t (file unit) maps to hours of this run as t x partscale + parreltime. Water levels
// at or below -90 (space) or -99 (time) are no data; -999 marks a level with none.
#pragma once

#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "geospatial/projection.h"
#include "utilities/array.h"

namespace tqr {

// Each adds one record at the end of its array (records before it kept whole), increments the
// counter and gives the new record its defaults.
void NESTWSE_INIT();       // nh_str / nnhstr
void NESTWSEVEL_INIT();    // nhv_str / nnhvstr
void TIDALWSE_INIT();      // nth_str / nnthstr
void TIDALWSEVEL_INIT();   // nthv_str / nnthvstr
void PARSIM_INIT();        // parsim / nparsim

// --- Parent inputs --------------------------------------------------------------------------

// Reads a parent card file (this model's): grid file and kind, cell-type path, origin, angle,
// start, projection blocks and solution names; completes bare file names with the card file's
// folder, checks the projection against the flow grid's and fills default solution names
// ("<base>_wse.h5", then "<base>_sol.h5"; "<label>/Water_Elevation", "<label>/Current_Velocity";
// the velocity names only when velfile and velpath are given). `start` (day number on the
// CALENDAR2JULIAN scale, double precision) is written only by a start card. The angle is
// turned into 360 - value unless the file's KWB_VERSION card is above 13, as the flow grid's
// own reader does.
void READ_PARENT_TQCARDS(const std::string& ctlfile, double& start, std::string& gridfile,
                         PROJ_TYPE& proj, std::string& ctypepath, float& xorg, float& yorg,
                         float& angle, bool& tel, std::string& wsefile, std::string& wsepath,
                         std::string* velfile = nullptr, std::string* velpath = nullptr);

// The files a parent run of this model (its card file `ctlfile`) gives a nested run to read: its
// grid and its water-level and velocity solutions as named on its cards, and the default
// solution names ("<base>_wse.h5", "<base>_vel.h5", "<base>_sol.h5") that exist. Reads nothing
// else and stops on nothing; an unreadable card file gives an empty list.
std::vector<std::string> PARENT_TQCARDS_FILES(const std::string& ctlfile);

// The grid a parent card file names: the last GRID_FILE, TELESCOPING or TELESCOPING_FILE card,
// a bare name taken in the card file's folder, as READ_PARENT_TQCARDS reads it; `card` and
// `line` say which card named it. False when the file names no grid.
bool PARENT_TQCARDS_GRID(const std::string& ctlfile, std::string& gridfile, std::string& card, long& line);

// Telescoping (.tel) parent grid: every cell in file order, 6 neighbour slots per cell with the
// side code of the neighbour's column; a depth of -999 marks an inactive cell.
void READ_PARENT_GRID_TEL(const std::string& file, int& nactive, int& ncells, Array1<float>& x,
                          Array1<float>& y, Array1<float>& dx, Array1<float>& dy,
                          Array2<int>& cell2cell, Array2<int>& dirface, Array1<int>& ncface,
                          Array1<int>& active);
// Cartesian parent grid of a model-data file: cells numbered row by row (i fastest), 4 slots
// (north, east, south, west; 0 beyond the grid), centres from the far edges "CoordsI"/"CoordsJ".
void READ_PARENT_GRID_VOQA(const std::string& file, const std::string& ctypepath, int& nactive,
                           int& ncells, Array1<float>& x, Array1<float>& y, Array1<float>& dx,
                           Array1<float>& dy, Array2<int>& cell2cell, Array2<int>& dirface,
                           Array1<int>& ncface, Array1<int>& active);

// Cartesian grid text file (.cart) parent grid: cells numbered and linked as the model-data form;
// the file's GRID_ANGLE (read by the parent card file's KWB `version` rule) and GRID_ORIGIN_X/Y,
// where it gives them, replace `angle`, `xorg` and `yorg` (the card file's).
void READ_PARENT_GRID_CART(const std::string& file, float version, int& nactive, int& ncells, Array1<float>& x,
                           Array1<float>& y, Array1<float>& dx, Array1<float>& dy, Array2<int>& cell2cell,
                           Array2<int>& dirface, Array1<int>& ncface, Array1<int>& active, float& xorg, float& yorg,
                           float& angle);
// The KWB_VERSION of a parent card file; -1 without one.
float PARENT_TQCARDS_VERSION(const std::string& ctlfile);

// Polygonal mesh (.2dm) parent grid: its nodes in file id order and its elements as triangles (a
// quadrilateral a, b, c, d as a, b, c and a, c, d). Solutions of a mesh run hold one value per
// node, which the triangles interpolate.
void READ_PARENT_MESH_2DM(const std::string& file, int& nnodes, Array1<float>& x, Array1<float>& y, int& ntri,
                          Array2<int>& tri);

// --- Set-up inside BND_INIT -----------------------------------------------------------------

// Every parent record: kind by the control file's extension ("tqcards", first seven characters,
// this model; anything else ADCIRC), grid, time mapping, zeroed windows.
void NEST_PARENT_SETUP();
// Every code-7 string, then every code-8 string: string, cell centres, zeroed state and windows,
// and the weights from its parent's points to its cells.
void NEST_STRINGS_SETUP();
// Releases the parent grids' connectivity (centres and windows stay).
void NEST_RELEASE_PARENT_GRIDS();

// --- Per step -------------------------------------------------------------------------------

// Loads the parent's water-level (velocity) window on the first call and advances it to timehrs.
void PAR_WSE_EVAL(PARSIM_TYPE& p);
void PAR_VEL_EVAL(PARSIM_TYPE& p);
// One level (from 1) of a model-data solution: its time in the file's unit and the values of its
// n points. ierr < 0 when the values cannot be read; every other failure stops the run.
void READPARSCALSTEPH5(const std::string& file, const std::string& path, int n, int step,
                       float& time, Array1<float>& values, int& ierr);
void READPARVECSTEPH5(const std::string& file, const std::string& path, int step, int n,
                      float& time, Array1<float>& u, Array1<float>& v, int& ierr);
[[noreturn]] void ERROR_INVALID_DATASET(const std::string& file, const std::string& path,
                                        const std::string& name);

// The string's water levels (velocities) at timehrs from the parent's window: weights in space
// as a level enters the string's own window, Lagrange in time (at most quadratic); wet cells
// left without a level are filled along the string.
void NEST_WSE_EVAL(const PARSIM_TYPE& p, NH_TYPE& s);
void NEST_WSE_EVAL(const PARSIM_TYPE& p, NHV_TYPE& s);
void NEST_VEL_EVAL(const PARSIM_TYPE& p, NHV_TYPE& s);

// Fills the flagged positions (flag 1) of values(1..n) from the nearest unflagged ones on both
// sides (linear), or copies the one side that exists; positions with neither, and unflagged
// anchors at or below -99, are listed in "interp_warning.txt".
void INTERP_GAP(int n, const Array1<int>& flags, Array1<float>& values);
// Weighted values of n targets from the source values (weights in the source-list form); a
// target without a usable source takes `fill`.
void INTERP_NEST(int nsrc, int n, int m, const Array2<int>& idx, const Array2<float>& wgt,
                 float fill, const Array1<float>& src, Array1<float>& out);

// --- Stand-alone set-ups (no run path calls them) -------------------------------------------

// A parent of this model for one list of points (flow-grid projection): start, grid file, cell
// count, projection, weights (idx (0..4, n), wgt (4, n)), solution names and, on request, the
// angle between the two grids (radians).
void NESTPARENTTQR_INIT(const std::string& ctlfile, double& start, std::string& gridfile,
                        int& ncells, PROJ_TYPE& proj, int n, const Array1<float>& x,
                        const Array1<float>& y, int& nintp, Array2<int>& idx, Array2<float>& wgt,
                        std::string& wsefile, std::string& wsepath, std::string* velfile = nullptr,
                        std::string* velpath = nullptr, float* angle = nullptr);
// An ADCIRC parent for one list of points: node count, projection, weights (idx (0..3, n),
// wgt (3, n)), solution names (an ASCII ".63"/".64" file is opened on `wsestream`/`velstream`
// past its two header lines) and, with a velocity file, the flow grid's orientation (radians).
void NESTPARENTADCIRC_INIT(const std::string& meshfile, int& nnodes, PROJ_TYPE& proj, int n,
                           const Array1<float>& x, const Array1<float>& y, int& nintp,
                           Array2<int>& idx, Array2<float>& wgt, std::string& wsefile,
                           std::string& wsepath, TextInFile& wsestream,
                           std::string* velfile = nullptr, std::string* velpath = nullptr,
                           TextInFile* velstream = nullptr, float* angle = nullptr);

}  // namespace tqr
