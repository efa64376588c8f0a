// Hot start and initial conditions: settings, reading the initial condition, writing hot-start
// files.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "hotstart/hot_kept.h"

namespace tqr {

struct HOT_DEF {
  bool coldstart = true;   // false when an initial condition is to be read
  std::string icfile = "Initial_Cond_File.h5";
  std::string icpath = "Datasets/";  // dataset group path in a model-data initial condition
  float ictime = -999.0f;  // hours
  std::string ictimeplace;  // "  <card> on line N of <card file>" of the card giving ictime; empty without
  bool extendrun = false;  // extend the duration by the hot-start time
  bool hotout = false, hotsingle = false, hotrecur = false;
  float hottime = 0.0f, hotinterval = 0.0f;  // hours
  std::string hotsinglebase = "SingleHotStart", hotrecurbase = "AutoHotStart";
  std::string hotsinglefile = "SingleHotStart.h5";
  std::string hotsinglepath = "Datasets/";
  std::string hotfileplace;  // "  HOT_START_FILE on line N of <card file>"; empty without the card
  std::string hotrecurfile = "AutoHotStart_1.h5";
  std::string hotrecurpath = "Datasets/";
  float hotstarttime = -1.0f;  // hours; -1 on a cold start
  std::string lastfile;        // the last hot start this run wrote (the super file of an ASCII set)
  float lasttime = -1.0f;      // hours: its time; -1 before the first
  float restarttime = 0.0f;
  bool icwse = false, icpres = false, icvel = false, icwet = false;
  bool icflux = false;         // the initial condition supplied face fluxes
  bool iceqconc = false;
  bool icvisk = false;         // the initial condition supplied the cell and face eddy viscosities
  bool icstat = false;         // ... the statistics accumulators of the open windows
  bool freshout = false;       // the initial condition is at time 0: outputs start afresh
  float peektime = -1.0f;      // hours: the initial condition's time as HOT_PEEK_START_TIME found it
  // Suffix of the recurring hot-start file written next ("_1" or "_2"): set from the writes due up
  // to the run's start, turned by every write.
  std::string hotsuffix = "_1";
  HOT_KEPT kept;  // what the start-up puts back of the initial condition
};
extern HOT_DEF g_hot;

// A cold start, or a start from an initial condition at time 0, begins every output file anew
// (and writes the time-0 record); a continuation appends after the earlier run's last time.
inline bool outputs_start_afresh() { return g_hot.coldstart || g_hot.freshout; }
// Settles freshout before the output set-up: true when the initial condition's time, from the
// INITIAL_CONDITION_TIME card or the file itself, is 0. An unreadable file gives false (the
// reader reports it).
void HOT_PEEK_START_TIME();
// After the initial condition was read: a continuation whose outputs already hold times past its
// start stops naming the file and its last time.
void HOT_CHECK_CONTINUATION();
void HOT_DEFAULT();
// The run's input files as (what, file): card files, grid, parameter file, initial condition
// and the files it lists, roughness dataset. Outputs are checked against them.
std::vector<std::pair<std::string, std::string>> run_input_files();
// Start-up check before any file is removed or written: the single hot-start file may not be
// one of the run's inputs (card files, grid, initial condition or a file it lists, roughness
// dataset). Such a name stops the run naming both files and the card line.
void HOT_CHECK_OUTPUT_NAMES();
void HOT_CARDS(const std::string& card, bool& found);
void HOT_PRINT();
// The lines HOT_PRINT writes (console and diagnostic file alike).
std::vector<std::string> hot_print_lines();
// Date and time of the initial condition's last water-level step, "MM/DD/YYYY HH:MM:SS UTC";
// "unknown" when the file or its water level cannot be read.
void GET_IC_START_DATE(std::string& date);
// Hot-start files in the ASCII form: with ASCII output in implicit runs. Explicit runs write the
// model-data form whatever the output form (their state group has no ASCII counterpart).
bool HOT_ASCII_FORM();
// ASCII hot-start output: the folder ASCII_HotStart and its super and scatter-point files (a super
// file that is the initial condition is kept). Start-up calls it when hot-start files take the
// ASCII form.
void HOTSTART_FILE_INIT();
// Reads the initial condition named by icfile (".h5" model-data file or ".sup" super file).
void HOT_READ();
// Model-data initial condition: the last step of every dataset found under icpath, read directly
// and read-only from icfile.
void HOT_READ_VOQA();
// ASCII initial condition: the dataset files that the super file lists.
void HOT_READ_SUP(const std::string& file);
// Sets the clock to the restart time and rebuilds the derived state from the restored fields;
// `level_update` is the run frame's time-level shift, run once the restored state is complete.
void HOT_INIT(void (*level_update)());
// After the start-up's first wet state: a continued run takes the wet flags written with its
// initial condition as the previous level's, as the uninterrupted run's next step does (that step
// gives the cells that wet in it their start velocities).
void HOT_PREVIOUS_WET();
// End of a sediment hot start's start-up, after the friction of the restored flow: hiding,
// capacity and the correction factor once (the previous levels of the factor take it), and the
// equilibrium concentrations when the initial condition had none (iceqconc). With three time
// levels it then puts back the level before last of sediment, salinity and temperature.
void HOT_SED_RESTART();
// Writes the hot-start files due at the current model time (called after each time step). A
// writer given (the explicit run's) writes each model-data file in place of HOT_WRITE_VOQA, also
// when ASCII output is on.
using HotFileWriter = void (*)(const std::string& file, const std::string& path);
void HOT_WRITE(HotFileWriter writer = nullptr);
// One complete model-data hot-start file; written under a temporary name, then renamed.
void HOT_WRITE_VOQA(const std::string& file, const std::string& path);
// Adds the wave-coupling state of a coupled run (the "Wave_" fields HOT_WRITE_VOQA writes too) to
// a model-data file being written; nothing for other runs.
void HOT_WRITE_WAVE_VOQA(const std::string& file, const std::string& path);
// One complete ASCII hot-start set, written into the folder of base (base + "_1" or base + "_2")
// that base + ".sup" does not list, as <folder>/<name of base>_<label>.dat; base + ".sup" is then
// replaced to list it.
void WRITE_HOTSTART_SUP(const std::string& base);

// Puts back the end-of-step state that the initial condition supplied and the start-up has
// recomputed (from the restored fields, with the wet flags of the coming step): the eddy
// viscosities, the velocity and pressure gradients, the bed friction and, for a continued run
// (its wet flags read), the velocities, wet flags (with the gradient operator of the wet cells),
// face fluxes and kept water as written. The continued run needs the values the step ended with.
void HOT_RESTORE_STEP_STATE();
// Puts back the structure discharges that the initial condition supplied (the start-up's face
// fluxes recompute them first; the culverts' relaxed discharge carries over from step to step).
void HOT_RESTORE_STRUCTURES();

}  // namespace tqr
