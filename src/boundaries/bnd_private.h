// Boundary card reading: the working values of one boundary block, the sub-block readers that
// fill them, and the card-value helpers they share.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "geospatial/projection.h"
#include "utilities/array.h"
#include "utilities/block_cards.h"

namespace tqr {

// Working values of one boundary block: set to these values at the start of every block,
// changed by the sub-block readers, copied into the block's new record at its end.
struct BndBlockValues {
  int typecode = -999;  // -999 none; else the boundary type code
  int strid = -999;     // string id and kind (1 cell string, 2 node string)
  int strkind = -999;
  bool fluxseen = false, wseseen = false, velseen = false, parentseen = false, tdbseen = false;

  // Flux sub-block
  int fluxmode = 2;  // 1 constant, 2 series, 3 rating curve
  std::string fluxfile, fluxpath;
  float qvalue = 0.0f;
  int qunits = 0;
  float inflowangle = -999.0f;  // degrees, counter-clockwise from the grid x axis
  std::string inflowplace;      // the card that gave it and its line
  float convcoef = 0.667f;
  int fluxorder = 1;
  int fluxtsmoothiter = 0, fluxtsmoothwidth = 0;

  // Water-level sub-block (wsefile also names a nested string's water-level output file)
  bool istidal = true;
  std::string wsefile, wsepath;
  std::string wselevelplace;  // the card that gave a constant, curve or dataset level and its line
  float wseconst = 0.0f, wseoffset = 0.0f, wsegradx = 0.0f, wsegrady = 0.0f;
  int offkind = 0;
  std::string offfile, offpath;
  int interpmethod = 1;
  int wseorder = 2;
  int wsetsmoothiter = 0, wsetsmoothwidth = 0, wsessmoothiter = 0, wsessmoothwidth = 0;
  bool wseout = false;
  bool wsecorr = true;

  // Velocity sub-block (velfile also names a nested string's velocity output file)
  std::string velfile, velpath;
  std::string veldataplace;  // the card that gave a velocity dataset and its line
  int velorder = 1;
  int veltsmoothiter = 0, veltsmoothwidth = 0, velssmoothiter = 0, velssmoothwidth = 0;
  bool velout = false;

  // Constituent sub-blocks
  int ntc = 0;
  Array1<float> amp, phase, speed, f, vu;
  Array1<std::string> tcname;
  float incangle = -999.0f;  // radians, grid frame
  std::string stationname;
  std::string constplace;  // the sub-block card that gave constituents and its line (blank: none)

  // Parent sub-block
  std::string parctlfile, pargridfile, parwsefile, parwsepath, parvelfile, parvelpath;
  PROJ_TYPE parproj;
  float parstart = -999.0f, parreltime = -999.0f;

  // Tidal-database sub-block
  std::string tdbname, tdbpath;
  int ntcreq = 0;
  std::vector<std::string> tcreq;
  PROJ_TYPE tdbproj;
  int tdbsmoothiter = -999, tdbsmoothwidth = -999;
  std::string tdbplace;  // the card that opened the database sub-block and its line
};

// Sub-block readers: each reads the lines after its opening card through its end card (or to
// the end of the card file) and sets the block's working values.
void FLUX_BLOCK(BndBlockValues& w);
void WSE_BLOCK(BndBlockValues& w);
void VEL_BLOCK(BndBlockValues& w);
void TIDAL_BLOCK(BndBlockValues& w);
void HARMONIC_BLOCK(BndBlockValues& w);
void TSTA_BLOCK(BndBlockValues& w);
void PARENT_BLOCK(BndBlockValues& w);
void TDB_BLOCK(BndBlockValues& w);
// Flat constituent blocks after TIDAL_CONSTITUENTS_BEGIN / HARMONIC_BEGIN outside a block:
// they fill the last tidal record (adding one unless a cell-string card has just made it).
void READ_TIDAL_CONST();
void READ_HARMONICS();

// Discharge units of a flux string: the factor from the card's unit to the string's total in
// m^3/s (code 0 m^3/s per cell, 1 m^3/s per string, 2 ft^3/s per string, 3 ft^3/s per cell) and
// the unit's text in the summary.
float flux_units_factor(int iunits, int nbndcells);
const char* flux_units_text(int iunits);

// Summary paragraphs of the nested and tidal-database strings, appended to `lines`.
void bnd_print_nested_tdb(std::vector<std::string>& lines);
// Export of the boundary inputs as text files below "ASCII_Input" (when the export switch is on):
// the three routines below, in this order (bnd_export_ascii.cpp).
void bnd_export_ascii();
// Every dataset named on a dataset card as <file name>_<dataset name>.txt.
void WRITE_DATASETS_TO_ASCII();
// Every open-boundary string into <case>.bid (full-grid ids, a cell repeated at once written
// once); per flux string with a series <case>_q_<n>.xys, per single water-level string
// <case>_h_<n>.xys, and with salinity strings <case>_sal_<n>.xys, n being the string's number in
// the .bid file.
void WRITE_BOUNDARY_TO_ASCII();
// The wind curve as <prefix>_wind_vel.xys and <prefix>_wind_dir.xys (nothing for a curve read
// from .xys files).
void WRITE_WIND_TO_ASCII();
// Stops a run whose cards created an open-boundary string that the flow step does not act on.
void bnd_stop_on_open_strings();

// Next card of a sub-block of a boundary block, begun at `begun` (its card place); false at the
// end of the file. A card that ends or begins a boundary block, or the end of the card section,
// means that the sub-block lost its end card `endname`: the run stops naming both lines (read on,
// the sub-block would take the next block's cards as its own).
bool sub_block_card(std::string& c, const char* endname, const std::string& begun);

namespace bndcards {

// Card names and values of the block readers (utilities/block_cards.h).
using blockcards::card_int;
using blockcards::card_name_list;
using blockcards::card_real;
using blockcards::card_text;
using blockcards::card_words;
using blockcards::next_card;

// A direction in degrees clockwise from north as degrees counter-clockwise from the grid's x
// axis, in 0..360.
float grid_direction(float compass);
// Space-smoothing width: an odd value is raised by one.
inline int even_width(int w) { return w % 2 != 0 ? w + 1 : w; }
// Temporal interpolation order: below 2 gives 1, above 3 gives 3.
inline int clamp_order(int n) { return n < 2 ? 1 : (n > 3 ? 3 : n); }
inline int clamp_int(int n, int lo, int hi) { return n < lo ? lo : (n > hi ? hi : n); }

// An input file named on a card: kept when it exists as named or is absolute, otherwise taken
// below the card file's folder.
std::string input_file(const std::string& name);

}  // namespace bndcards

}  // namespace tqr
