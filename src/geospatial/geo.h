// Grid module: counts, cell and face arrays of the flow grid, grid cards, grid readers and the
// grid summary.
//
// Cells are numbered 1..ncells (active) and ncells+1..ncellsD (one dummy cell outside every open
// side of an active cell); every per-cell array has the extent ncellsD and every per-face array
// the extents (nfacemax, ncellsD), face slot first. Input files number the full grid
// 1..ncellsfull in their own order (land cells included); full2cell / cell2full translate.
// Face direction codes of Cartesian and telescoping cells: 1 +y, 2 +x, 3 -y, 4 -x.
//
// The grid file names live in the run record (g_run.gridfile, g_run.telfile), where the
// command-line processing sets them.
#pragma once

#include <array>
#include <source_location>
#include <string>
#include <vector>

#include "geospatial/projection.h"
#include "geospatial/zone_names.h"
#include "utilities/array.h"

namespace tqr {

struct GEO_DEF {
  // Direction tables by face code 1..4: the opposite code and the sign of the outward normal.
  Array1<int> idiropp = [] {
    Array1<int> t(4);
    t(1) = 3, t(2) = 4, t(3) = 1, t(4) = 2;
    return t;
  }();
  Array1<float> signface = [] {
    Array1<float> t(4);
    t(1) = 1.0f, t(2) = 1.0f, t(3) = -1.0f, t(4) = -1.0f;
    return t;
  }();

  // Counts and scalars
  int igridtype = 0;  // 0 Cartesian, 1 telescoping, 2 polygonal
  int ncellsfull = 0, ncells = 0, ncellsD = 0;
  int ni = 0, nj = 0;  // columns and rows of a Cartesian grid
  int nfacemax = 4;
  int nstencilreg = 2;  // stencil width of regular cells (first extent of kxface, kyface)
  int nncellmax = 4;    // most cells around a node
  int nstencilext = 0;  // extra width of the extended gradient stencil of polygonal cells
  int nnodes = 0;
  int ncellsimple = 0, ncelljoint = 0;
  int ncellpoly = 0;
  float gridangle = 0.0f;  // degrees; grid frame rotated by this angle about the origin
  float xorigin = 0.0f, yorigin = 0.0f;
  float avglat = 0.0f;
  // Where avglat came from: 0 nowhere, 1 the AVERAGE_LATITUDE card, 2 the cell-latitude dataset,
  // 3 the grid's centre converted through the horizontal projection.
  int avglatsource = 0;
  int gridmodnum = 0;
  float areaavg = 0.0f, areamin = 0.0f, areamax = 0.0f;
  std::string hprojdesc, vprojdesc;  // quoted projection texts for output headers (held trimmed)
  int ngridorigin = 0;  // GRID_ORIGIN_X/Y cards taken in the start-up card pass (not reset by GEO_DEFAULT)
  bool gridfileorigin = false;  // the Cartesian grid file gave both GRID_ORIGIN_X and GRID_ORIGIN_Y

  // Input file names and dataset paths
  std::string bathypath, celltypepath;
  std::string latfile, latpath, lonfile, lonpath;
  std::string bathyupdfile, bathyupdpath;
  bool bathyupdate = false;

  // Projection of the flow grid and the name tables of all projection records.
  PROJ_TYPE projfl;
  PROJ_NAME_TABLES names = proj_name_tables();

  // Per-cell arrays (extent ncellsD unless noted)
  Array1<float> x, y, dx, dy;  // centre and size in the grid frame (m)
  Array1<float> zb, zb0;       // bed elevation, positive up; bed at the start of the run
  Array1<float> dzbx, dzby;    // bed gradient
  Array1<float> areap;
  Array1<float> lon, lat;      // global position of the centre in the projection of projfl (m)
  Array1<int> ncface;
  Array1<int> icol, jrow;      // column and row of a Cartesian cell; 0 for dummy cells
  Array1<int> cell2full;       // full-grid id of each active cell
  Array1<int> full2cell;       // (ncellsfull) active number of each full-grid cell, 0 if inactive
  Array1<int> idcellsimple, idcelljoint;
  Array1<int> nuface, nxface, nyface;
  Array1<int> ncellext;  // extended gradient stencil of polygonal cells: the cells that share
  Array2<int> cellext;   // (nstencilext, ncellsD) a corner node but not a face with the cell

  // Per-face arrays (nfacemax, ncellsD)
  Array2<int> cell2cell;  // neighbour across the face (active or dummy)
  Array2<int> idirface;   // direction code of the face; 0 for the faces of dummy cells
  Array2<int> nbrface;    // slot of the same face seen from the neighbour
  Array2<float> fnx, fny, ds, dsx, dsy, dn, dc, dsxy;
  Array2<float> rx, ry, rnx, rny, rpx, rpy;
  Array2<float> facevecx, facevecy;
  Array2<int> kuface;           // slots of the faces the cell owns
  Array2<int> kxface, kyface;   // (nstencilreg, ncellsD) owned x and y faces
  Array2<float> zbk;            // face bed elevation

  // Node arrays of polygonal grids
  Array1<float> xnode, ynode, zbnode;  // (nnodes)
  Array2<int> cell2node;               // (nfacemax, ncellsD)
  Array2<int> node2cell;               // (nncellmax, nnodes)
  Array1<int> nncell;                  // (nnodes)
  Array1<int> node2full;               // (nnodes) mesh file's id of each node
  Array1<int> full2node;               // (nnodes) node of each mesh file's node id

  // Working arrays of the Cartesian readers (released once the cells are numbered), and the
  // column and row edges: distance from the origin to the far edge of column i / row j.
  Array1<int> celltype;     // (ncellsfull) positive for an active cell
  Array1<float> depthfull;  // (ncellsfull) water depth, positive down
  Array1<float> xedge, yedge;

  // State-plane zone-name table, built by ZONES_CREATE and released after each search.
  std::vector<SPZONE_TYPE> spzones;
  int nspzones = 0;

  // Bathymetry update series: depths (positive down) of the earlier and later record held, the
  // step number of the later one, the time of the first record and the two records' times from
  // it (hours), and the end of the series (largest float until the data run out).
  Array1<float> bathy1, bathy2;
  int bathystep = 0;
  float bathytref = 0.0f, bathyt1 = 0.0f, bathyt2 = 0.0f, bathytend = 0.0f;
};
extern GEO_DEF g_geo;

// Whether the grid is a mesh of polygonal cells. A mesh holds no other kind of cell, and a
// Cartesian or telescoping grid no polygonal one.
inline bool polygon_grid(const GEO_DEF& g) { return g.ncellpoly > 0; }

// Depths a grid file may hold (m, positive down). No sea is deeper than about 11,000 m: a deeper
// value is a typing or unit fault, and it would make the wave speed, and with it the time step,
// absurd. Heights above the datum (negative depths; -999 marks land) are held to 100000 m.
constexpr float kDeepestGridDepth = 11500.0f;
constexpr float kHighestGridHeight = 1.0e5f;
inline bool grid_depth_in_range(float d) { return d <= kDeepestGridDepth && d >= -kHighestGridHeight; }
inline const char* grid_depth_rule() { return "depths must be at most 11500 m, heights at most 100000 m"; }

// Switches (1..6) of the grid listings the start-up writes beside the output (entry 2 cell2cell,
// 4 cell2node, 5 node2cell, 6 the polygon grid's geometry).
using GeoListings = std::array<bool, 7>;

// What the grid start-up takes from the run besides its cards: the listings to write and the
// model clock and ramp a bathymetry update series starts at.
struct GEO_RUN {
  GeoListings listings{};
  float timehrs = 0.0f;
  float ramp = 1.0f;
};

void GEO_DEFAULT();
// Grid card reader; `fullpass` is set in the start-up card pass and clear in the scheme pre-scan.
// `kwbversion` is the card file's pre-processing interface version (-1 when not given): up to
// version 13 the grid angle is given clockwise.
void GEO_CARDS(const std::string& card, bool& found, bool fullpass, float kwbversion);

// Grid readers. Each fills the cell arrays and the neighbour table of g_geo.
void READ_TEL();
void READ_GRID_VOQA();  // model-data grid file g_run.gridfile
void READ_GRID_CART(float kwbversion);  // Cartesian grid text file g_run.gridfile (angle as GEO_CARDS)
// Polygonal mesh file g_run.gridfile (.2dm): nodes (numbered in the order the cells first use them;
// node2full / full2node translate the node ids), elements (the active cells, ordered by position
// row by row, corners from the lowest; cell2full / full2cell translate the element ids) and node
// strings (appended to the boundary record's, through g_bndstrings); then the connectivity below,
// in this order.
// Dummy cells follow the active cells: first one per node-string segment, then one per element
// edge that has no neighbour. Face k of a cell joins its corner nodes k and k + 1 (1 after the
// last); a dummy cell has one face, whose two end nodes are its cell2node(1..2).
void READ_2DM(const GeoListings& listings);
void ASSIGNED_BND();            // dummy cells of the node-string segments
void CONNECT_NODE_TO_CELL(const GeoListings& listings);  // node2cell, nncell: the cells holding each node, ascending
void FORWARD_CELL_TO_CELL();    // cell2cell
void UNASSIGNED_BND(const GeoListings& listings);        // dummy cells of the remaining open faces
void BACKWARDS_CELL_TO_CELL();  // nbrface
// Stops naming the mesh file, the element and its line when the mesh read by READ_2DM is not one
// conforming domain: an element that shares no edge with another, or a node that hangs on
// another element's edge.
void CHECK_2DM_DOMAIN();
// A message line naming element i of the mesh file: the file, its line and its corner nodes.
std::string MESH_ELEMENT_TEXT(int i);
// One message line naming active cell i of any grid: a mesh element with its line and nodes, or
// a cell of a Cartesian or telescoping grid by its full-grid id and the grid file.
std::string GRID_CELL_TEXT(int i);
// Numbers the cells of a Cartesian grid from ni, nj, ncellsfull, xedge, yedge, celltype and
// depthfull, and adds the dummy cells.
void GEO_CART();
// Stops the run naming `file` unless every cell position (largest |x| or |y| `maxpos`) and size
// (largest width `maxdx`, height `maxdy`) of `ncells` cells, the dummy cells beyond them, the
// cell areas, their sum, squared centre distances and the global positions from the grid origin
// stay finite in single precision. A NaN anywhere fails too.
void GEO_CHECK_RANGE(double maxpos, double maxdx, double maxdy, long long ncells,
                     const std::string& file);
// Writes the current Cartesian grid as <outbase>_grid.cart.
void GRID_CART_WRITE_ASCII(const std::string& outbase);

// Geometry step of start-up: face geometry, areas, regular and joint cells, owned faces and
// global centres (GEO_INIT_CART on Cartesian and telescoping grids, GEO_INIT_POLY on polygonal
// grids), then the bathymetry update series when one is set.
void GEO_INIT(const GEO_RUN& run);
void GEO_INIT_CART();
void GEO_INIT_POLY(const GeoListings& listings);
// Bathymetry update series: prepares the series (the first record, tied to model time 0) and
// applies it to zb.
void GEO_INIT_BATHYDATA(float timehrs, float ramp);
// Without AVERAGE_LATITUDE, on a grid in a projection with a zone (UTM, state plane): avglat
// becomes the latitude of the centre of the active cells' extent, converted through the
// projection (avglatsource 3). A centre the projection cannot convert stops the run.
void GEO_LATITUDE_FROM_PROJECTION();
// Samples the series at timehrs: linear between the two records that bracket it, blended with
// the start bed zb0 by the ramp; writes bed elevations (sign -1) or depths (sign +1) into the
// active cells of `field` and into the dummy cells behind open boundary faces.
void GEO_BATHY_UPDATE(Array1<float>& field, int sign, float timehrs, float ramp);
// The grid summary; with `write_ascii` (and a Cartesian grid) the grid is exported as text too
// (GRID_CART_WRITE_ASCII to outbase).
void GEO_PRINT(bool write_ascii, const std::string& outbase);
// Mean, smallest and largest area of the active cells (areaavg, areamin, areamax); with no active
// cell the smallest is FLT_MAX and the largest -FLT_MAX.
void area_statistics();

// Position (gx, gy) in the projection of projfl of the grid-frame point (x, y): rotated by
// gridangle about the origin and shifted by (xorigin, yorigin), in single precision.
void grid_to_global(float x, float y, float& gx, float& gy);

// Ids a user reads and gives: every message, card, input and output names a cell by the grid
// file's id (the full-grid id of a Cartesian or telescoping cell, the element id of a mesh) and a
// mesh node by the mesh file's node id. These functions are the one translation between those
// ids and the program's own numbers; nothing else reads cell2full or full2cell for that.
//
// Each takes the grid it translates for. The file's id of active cell i (1 to ncells); any other
// number (a dummy cell, 0) is a fault of the caller and stops the run naming the caller's file
// and line.
int CELL_ID(const GEO_DEF& g, long i, std::source_location caller = std::source_location::current());
// The active cell the file's id names; 0 when it names none (outside the file's numbering, a
// land cell).
int CELL_OF_ID(const GEO_DEF& g, long id);
// The same, stopping the run naming `where` (the file and line or card the id came from) when the
// id names no active cell.
int CELL_OF_ID(const GEO_DEF& g, long id, const std::string& where);
// How many ids the file's numbering has: the full grid's cell count, a mesh's element count.
int CELL_ID_COUNT(const GEO_DEF& g);
// The mesh file's id of node n (1 to nnodes; any other number stops the run naming the caller),
// and the node of a file's node id (0 when it names none).
int NODE_ID(const GEO_DEF& g, long n, std::source_location caller = std::source_location::current());
int NODE_OF_ID(const GEO_DEF& g, long id);
// Node values (ncomp interleaved components a node) from the program's node order into the mesh
// file's (`file` and `nodes` both hold ncomp * nnodes values), and back.
void NODES_TO_FILE_ORDER(const float* nodes, float* file, int ncomp = 1);
void NODES_FROM_FILE_ORDER(const float* file, float* nodes, int ncomp = 1);

// Replaces each of the n full-grid cell ids of `cells` by its active cell number; the first id
// that is not an active cell (or not a cell of the grid) stops the run, naming `where` (the
// file and string the ids came from) when given.
void MAP_CELL_FULL2ACTIVE(int n, int* cells, const std::string& where = "");
inline void MAP_CELL_FULL2ACTIVE(int n, Array1<int>& cells, const std::string& where = "") {
  MAP_CELL_FULL2ACTIVE(n, cells.data(), where);
}
inline void MAP_CELL_FULL2ACTIVE(int n, std::vector<int>& cells) {
  MAP_CELL_FULL2ACTIVE(n, cells.data());
}

}  // namespace tqr
