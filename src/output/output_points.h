// Observation cells and save points: the point groups of the output module, their card readers,
// start-up set-up and per-step writers.
//
// Observation cells (obs_cells.cpp) are cells given by full-grid id whose values go, at a fixed
// increment, into "<case>_<var>.txt". Save points (save_points.cpp) are named locations whose
// nearest active cell is written into "<case>_<var>.sp", listed in "<case>.spx". Both files are
// opened and closed around every write. The card side of both is point_cards.cpp.
#pragma once

#include <array>
#include <string>

#include "utilities/array.h"

namespace tqr {

inline constexpr int nobsgroups = 4;
inline constexpr int maxobscells = 1000;  // cells of one observation block
inline constexpr int nsaveptgroups = 5;

// One observation-cell group: 1 Time_Series, 2 Flow_Rate, 3 Transport, 4 Bed_Composition.
struct OBS_CELL_GROUP {
  std::string name;
  bool on = false;
  float increment = 0.0f;  // s; raised to the card time step at set-up; -1 for a group that is off
  int nvar = 0;
  Array1<std::string> varname, filename;  // (nvar)
  int npoints = 0;
  Array1<int> cellid;  // (npoints) the grid file's cell id as read
  Array1<int> cell;    // (npoints) the active cell of each id, set at set-up
  Array1<std::string> label;  // (npoints) as read (37 characters); shown nowhere in the files
  Array1<std::string> place;  // (npoints) "line n of <card file>" of each cell line
};

// One save-point group: 1 HYDRO, 2 SEDIMENT, 3 SALINITY, 4 WAVES, 5 Morphology.
struct SAVE_PT_GROUP {
  std::string name;
  bool on = false;
  float interval = 0.0f;  // s; raised to the time step at set-up; -1 for a group that is off
  int npoints = 0;
  int nvar = 0;
  Array1<std::string> filename, units, varname;  // (nvar)
  Array1<int> kind;                              // (nvar) 1 scalar, 2 vector
  Array1<int> cellid;        // (npoints) the grid file's cell id given on the card (0: none)
  Array1<int> cell;          // (npoints) the nearest active cell, set at set-up
  Array1<std::string> ptname;  // (npoints) the label between double quotes, 37 characters
  Array1<float> xpt, ypt;      // (npoints) world coordinates, m
  Array1<std::string> place;   // (npoints) "  Line N of <file>" that gave the point's cell; may be empty
};

// The five save-point groups with their names and variables, off and without points.
Array1<SAVE_PT_GROUP> savept_standard_groups();

// Card hooks of the output card reader: true when the card is an observation-cell card
// (block and increment cards) or a save-point card (interval, label, block, one-line and file
// cards); its values, and the lines of a block, have then been read.
bool OBS_CELL_CARDS(const std::string& card);
bool SAVEPT_CARDS(const std::string& card);

// Reads the cell lines of an observation block of group 1..4 from the card file (unit 77).
void READ_OBS_CELLS(int group);
// Reads the lines of a save-point block that follow SAVE_POINT_BEGIN.
void SAVEPT_BLOCK();
// Adds a point to every group named by groups(1..ngroups); words that name no group are ignored.
// `place` names the line that gave the cell.
void SAVEPT_ADD(const std::string& label, int cell, float x, float y, int ngroups,
                std::array<std::string, nsaveptgroups>& groups, const std::string& place = "");
void SAVEPT_ADD_GROUP(int group, const std::string& label, int cell, float x, float y,
                      const std::string& place = "");
// Group number of a group word ("HYDRO", "FLOW", "SED", ...); 0 for none.
int SAVEPT_GROUP(const std::string& word);

// Deletes the variable files of all five save-point groups.
void CLEANUP_SAVEPT_FILES();

// Helpers of both writers (points_io.cpp).
// Value of a cell field at active cell i; -999 when the field is not allocated that far.
float point_value(const Array1<float>& field, int i);
// Suspended sediment concentration at active cell i: wet flag x total concentration x fraction
// in suspension.
float point_suspended_conc(int i);
// Writes text to a file (appending, or replacing it), opened and closed around the write; a
// file that cannot be opened or written stops the run naming it.
void append_text(const std::string& file, const std::string& text);
void replace_text(const std::string& file, const std::string& text);
// A series file of either writer as a continuation keeps it: its header, then its whole records
// (`need` items each, the time first) up to `restart` hours (+ `tolerance`, the rounding of the
// written times); a record cut short, the records after `restart` and the end line are dropped.
// Every whole record is kept when `restart` is negative (not known). False when the file cannot
// be read.
enum class SeriesText { kObservation, kSavePoint };  // header: "%" lines, or up to "..._TS_BEGIN"
bool series_up_to(const std::string& file, SeriesText kind, long need, double restart, double tolerance,
                  std::string& kept);

}  // namespace tqr
