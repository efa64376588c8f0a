// Output settings, time lists, file set-up and solution output; statistics live in statistics/.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "output/output_points.h"
#include "utilities/array.h"

namespace tqr {

// One time list: hours from the start of the run.
struct TIME_LIST_TYPE {
  int ntimes = 0;
  Array1<double> times;
  // A list of more times than are expanded at once keeps its segments (start, end, increment, in
  // the card's units, with the conversion to hours) until the run's end is known; the schedule
  // set-up then expands the times the run can reach. `place` names the card line.
  std::vector<std::array<double, 3>> segments;
  double factor = 1.0, offset = 0.0;
  std::string place;
};

// One output group: its schedule (a copy of its time list) and its file.
struct OUTPUT_TIME_LIST {
  std::string name;
  bool on = false;
  bool defaultfile = true;  // compose the file name at set-up (no file card)
  int listno = 0;           // time list followed, 1..4; 0 = off
  int itime = 0;            // index of the current list time
  int ntimes = 0;
  Array1<double> times;
  std::string file;
  std::string fileplace;  // "  <card> on line N of <card file>" of the file card; empty without one
};

// Group numbers of outlist.
enum OutGroup : int {
  kWSE = 1, kVEL, kEDDY, kSED, kMORPH, kSALT, kWAVE, kMET, kTRANS, kBEDCOMP, kSEDFRAC, kWAVEADV,
  kFRIC, kTEMPERATURE
};
inline constexpr int noutgroups = 14;

// One change a continuation makes to an earlier run's output file (OUT_CONTINUE_COMMIT).
struct OUT_CONTINUE_CHANGE {
  enum Kind { kRename, kReplace, kRemove } kind = kRename;
  std::string file;
  std::string copy;  // kRename: the file written beside it
  std::string text;  // kReplace: the file's new text
  bool own = false;  // kRename: the copy carries this program's marker
};

struct OUT_DEF {
  // Run-wide settings
  bool voqaout = true;    // model-data (VOQA) solution files
  bool asciiout = false;  // ASCII solution files
  bool tecplotout = false;
  int voqacomp = 0;       // VOQA_COMPRESSION: 1 ON, 0 OFF; compression level of created datasets
  bool commonsol = false;  // all groups into one common solution file
  bool writeasciiinput = false;  // export the grid and other inputs as text files
  std::string simlabel = "Simulation";
  std::string outpath;  // folder prefix of every output file name (card-file folder by default)
  std::string outpathplace;  // "  <card> on line N of <card file>" of OUTPUT_PATH; empty without one
  bool wsemaxout = false;  // write the maximum water level at the end of the run
  bool obsout = false, saveptout = false;
  // Step time of the last observation-cell and save-point write: the explicit step writes both
  // after its velocity update and its end-of-step output asks again at the same time.
  double obslasttime = -1.0e300, saveptlasttime = -1.0e300;
  int maxsavept = 1000;
  std::string savelabel, saveptfile;
  std::array<bool, 7> geooutsw{};  // (1..6): cell area, cell-to-cell, cell-from-cell, cell-to-node,
                                   // node-to-cell, geometry
  bool wavedetout = false;

  // Dataset switches
  bool velmagout = true, totvelout = false, totvelmagout = false, presout = false,
       presgradout = false, totdepout = false, preddepout = false, predwseout = false,
       predvelout = false, velcurvout = false, velgradout = false, strmcurvout = false,
       wsegradout = false, prescorout = false, prescorgradout = false, volresout = false,
       presresout = false, velresout = false;
  std::array<bool, 4> concout{false, true, true, false};  // (1) concentration (2) capacity (3) fraction suspended
  bool concfracout = false, concsuspout = false, morphout = true, bedfracout = false,
       thickout = false, adapttotout = false, adaptlentotout = false, adaptlensuspout = false,
       adaptlenbedout = false, sedcortotout = false, sedcorsuspout = false, bedvelout = false;
  bool wavedissout = false, waveradout = false, wavebrkout = false, wavefracbrkout = false,
       wavedisscoefout = false, waveorbout = false, wavelenout = false, wavevelout = false,
       wavevelmagout = false, rolenergyout = false, rolstressout = false, roldissout = false;
  bool windvelout = false, windmagout = false, windstressout = false, windstressmagout = false,
       atmpresout = false, atmpresgradout = false;
  bool bedshearout = false, normroughout = false, normapproughout = false, roughout = false,
       ripproughout = false, megaroughout = false, duneroughout = false, grainroughout = false,
       transroughout = false, manningout = false;

  // File names and reference time, composed by OUT_INIT
  std::string outbase;  // outpath + casename
  std::string tecplotdat, tecplothis, solfile, diagh5file;
  double reftime = 0.0;  // Julian day of the run's start

  // Groups and time lists: not reset by OUT_DEFAULT
  Array1<OUTPUT_TIME_LIST> outlist = Array1<OUTPUT_TIME_LIST>(noutgroups);
  Array1<TIME_LIST_TYPE> timelist = Array1<TIME_LIST_TYPE>(4);
  Array1<int> outvarlen = Array1<int>(74, 0);

  // Observation-cell and save-point groups (output_points.h)
  Array1<OBS_CELL_GROUP> obsgroup = Array1<OBS_CELL_GROUP>(nobsgroups);
  Array1<SAVE_PT_GROUP> saveptgroup = savept_standard_groups();

  // A continuation's changes to the earlier run's output files, made at OUT_CONTINUE_COMMIT
  std::vector<OUT_CONTINUE_CHANGE> continuechanges;
  std::vector<std::string> continuelines;  // printed when they are made
};
extern OUT_DEF g_out;

// The standard output dataset names, in their fixed order (the Tools recognise solution
// datasets by them).
inline constexpr int noutvarnames = 74;
extern const char* const outvarnames[noutvarnames];

void OUT_DEFAULT();
struct GEO_RUN;
// The grid start-up's settings from the run: the grid listings of the output settings, the model
// clock and ramp.
GEO_RUN geo_run();
void OUT_CARDS(const std::string& card, bool& found);
// Reads the TIME_LIST_n card just read from the card file into timelist(n).
void READ_TIME_LIST(int n);
// Times of one list expanded when its card is read; longer lists wait for the run's end.
inline constexpr long kTimeListExpandNow = 1000000;
// Most times a list may hold within the run's end.
inline constexpr long kTimeListMaxTimes = 50000000;
// Copies each group's time list into the group (on, itime, ntimes, times) and skips the list
// times the model time has passed.
void OUT_SCHEDULE_SETUP();
// True when group g is due at this step: a list time lies after the previous step and at or
// before this one (output/schedule.h). A step on the list time within the rounding slack takes
// the list time itself into timehrs. Every call within a step gives the same answer.
bool CHECK_TIME_LIST(int g);
void OUT_INIT();
// An explicit Cartesian run of a legacy sediment formulation (SED_TRAN_FORMULATION WATANABE,
// LUND_VANT/EXNER, A-D or COHES) without the sediment model: the formulation still moves the bed
// and fills the total transport (not COHES) and, for A-D and COHES, the concentration (A-D also
// the suspended fraction), so the sediment and morphology outputs stay available. Known once the
// cards and the grid are read.
bool legacy_sed_only_run();
// Whether the sediment group holds the total transport (qtx, qty): not in a cohesive legacy run
// without the sediment model (the other runs without the model have the group off).
bool sed_transport_field();
// The folder of the outputs: OUTPUT_PATH's when given, else the card file's (ending in its
// separator, or empty).
std::string output_folder();
// Path prefix of the ASCII dataset files: <output folder>ASCII_Solutions/<case>.
std::string ascii_prefix();
// Bed change of cell i since the start of the run (m): from the sediment model's double bed when
// it holds the cell's bed, so that a small change of a bed far from the datum is rounded once.
float bed_change_since_start(long i);
// The files of the ASCII solution output (super file, scatter points, one dataset file per
// dataset of every group that is on), as WRITE_OUTPUT_SUP and the maximum water level name them.
std::vector<std::string> ascii_output_files();
// A continuation from a hot start at `start` hours: the ASCII solution datasets and the Tecplot
// history of an earlier run are cut back to that time (later records and a record cut short are
// dropped; the maximum level, an end-of-run record, is removed), so each later time is written
// once. The cut files are written beside the files now and put in place by OUT_CONTINUE_COMMIT.
void OUT_CUT_TEXT_OUTPUTS(double start);
// A continuation changes the earlier run's output files only once every start-up check has
// passed: until OUT_CONTINUE_COMMIT the changes wait, so a stop at start-up leaves every file as
// it was. `copy` (written beside `file`) is renamed over it; `own` when the copy carries this
// program's marker.
void OUT_CONTINUE_RENAME(const std::string& copy, const std::string& file, bool own);
// `file` is written with `text` in place.
void OUT_CONTINUE_REPLACE(const std::string& file, std::string text);
// `file` is removed.
void OUT_CONTINUE_REMOVE(const std::string& file);
// Makes the changes that wait, in the order they were asked for, and lists the files changed.
void OUT_CONTINUE_COMMIT();
// Stops the run when `file` (the run's `kind`, e.g. "statistics file") is one of the run's inputs,
// naming both and `place` (a card line) when given; with `ic_allowed` the initial condition and
// its dataset files are let through (read whole before this output is written).
void refuse_input_overwrite(const std::string& file, const std::string& kind, bool ic_allowed = false,
                            const std::string& place = "");
// Removes an output file left by an earlier run; a file that cannot be removed stops the run.
void delete_output_file(const std::string& file);
void OUT_PRINT();
// The lines OUT_PRINT writes (console and diagnostic file alike).
std::vector<std::string> out_print_lines();
void WRITE_OUTPUT();
void PRINT_OUTPUT_HEADER(bool& flag);
void WRITE_OUTPUT_VOQA(bool& flag);
// Composed dataset names: "_01" (size class), "D 5"/"D16" (percentile), " (1)" (bed layer).
std::string class_suffix(int k);
std::string percentile_name(int p);
std::string layer_suffix(int j);
// ASCII form of the due groups (ASCII_Solutions/<case>_<label>.dat); sets the dummy cells'
// water level from the pressure before writing it.
void WRITE_OUTPUT_SUP(bool& flag);
// The Tecplot sequence of the step counter: snapshot at even steps (history opened afresh at
// step 0), a history zone every 12 steps.
void WRITE_OUTPUT_TECPLOT();
// Debug dump of the current fields into diagh5file (group <simlabel>_diag/), one time step per
// call; on polygonal grids with ASCII output also as ASCII datasets of their own, listed in their
// own super file (debug_ascii_files), never in the solution's. Changes no model field.
void WRITE_DEBUG();
void WRITE_DEBUG_VOQA();
void WRITE_DEBUG_SUP();
// The ASCII debug dump's super file (first) and dataset files: a run starts them afresh.
std::vector<std::string> debug_ascii_files();
void OBS_CELL_INIT();
void SAVE_POINT_INIT();
void SAVE_POINT_CLOSE();
void WRITE_OBS_CELL();
void WRITE_SAVE_POINT();

}  // namespace tqr
