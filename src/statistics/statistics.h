// Windowed statistics of the flow, sediment, salinity and wave fields (STAT_DEF).
//
// Each group samples its fields once per STAT_UPDATE call, from its window start on; at every
// window end (the first step at or after a whole number of window lengths past the start, and
// the end of the run for a window still open then) it finalises its accumulators, writes them as one time step to the statistics file (or to text files when
// model-data output is off) and clears them. Window times are model seconds; -1 means not given.
// Accumulators are single precision, extent ncellsD, used on the active cells; they exist only
// for the groups that are on (the grid-quality Courant and Froude arrays only on grids without
// polygonal cells).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "utilities/array.h"

namespace tqr {

// Group numbers of statgroup.
enum StatGroup : int { kStatFlow = 1, kStatSed, kStatSal, kStatWave };
inline constexpr int nstatgroups = 4;

struct STAT_GROUP_TYPE {
  bool on = false;        // the group is active in this run
  int count = 0;          // samples taken in the current window
  float tstart = -1.0f;   // window start, s
  float tend = -1.0f;     // window end, s; tend - tstart is the window length
  float tinterval = -1.0f;  // update interval, s
};

struct STAT_DEF {
  bool globalstat = false;        // GLOBAL_STATISTICS was given
  STAT_GROUP_TYPE globalwin;      // its window (only the three times are used)
  Array1<STAT_GROUP_TYPE> statgroup = Array1<STAT_GROUP_TYPE>(nstatgroups);  // flow, sed, sal, wave
  std::string statfile;           // flowpath + casename + "_stat.h5"
  std::string statpath;           // simlabel + "/"

  // Flow accumulators (vectors as x and y arrays)
  Array1<float> WSE_Max, WSE_Max_Time, WSE_Min, WSE_Min_Time, WSE_Avg;
  Array1<float> Current_Vel_Max_Mag, Current_Vel_Max_X, Current_Vel_Max_Y, Current_Vel_Max_Time;
  Array1<float> Current_Residual_X, Current_Residual_Y, Current_Residual_Mag;
  Array1<float> Flow_Curvature, Hydroperiod;
  Array1<float> Vx_Norm_Res_Avg, Vy_Norm_Res_Avg, Pres_Norm_Res_Avg;
  Array1<float> Vx_Norm_Res_Max, Vy_Norm_Res_Max, Pres_Norm_Res_Max;
  Array1<float> WSE_Grad_Max_Mag, Current_Grad_Max_Mag;
  Array1<float> Froude_Max_X, Froude_Max_Y;
  Array1<float> dudx_Max, dudy_Max, dvdx_Max, dvdy_Max;
  Array1<float> Courant_Max_X, Courant_Max_Y;
  Array1<float> Grid_Qual_Courant_X, Grid_Qual_Courant_Y, Grid_Qual_Froude_X, Grid_Qual_Froude_Y;
  Array1<float> Grid_Qual_Smoothness;
  // Mesh only, filled by the flow writer at each window end: the cells with wet samples in the
  // window (1) and the mean level over those samples.
  Array1<int> sampled;
  Array1<float> WSE_Wet_Avg;

  // Sediment accumulators
  Array1<float> Sed_Transp_Max_X, Sed_Transp_Max_Y, Sed_Transp_Max_Mag;
  Array1<float> Sed_Transp_Net_X, Sed_Transp_Net_Y, Sed_Transp_Net_Mag;
  Array1<float> Sed_Transp_Gross_Mag, Conc_Norm_Res_Avg;

  // Salinity accumulators
  Array1<float> Salinity_Max, Salinity_Min, Salinity_Avg, Salinity_Norm_Res;

  // Wave accumulators
  Array1<float> Ursell_Max, Wave_Height_Max, Wave_Breaking_Max;
  Array1<float> Wave_Height_Mean_Vec_X, Wave_Height_Mean_Vec_Y, Wave_Height_Mean, Wave_Period_Mean;
};
extern STAT_DEF g_stat;

void STAT_DEFAULT();
// Folder of the statistics as text files (without model-data output): "Statistics" in the working
// folder, or in the output folder when OUTPUT_PATH names one.
std::string STAT_TEXT_FOLDER();
// Statistics card reader: found is false when the card is none of the statistics cards.
void STAT_CARDS(const std::string& card, bool& found);
// Statistics path, removal of an old file on a cold start, active groups, windows, accumulators.
void STAT_INIT();
void STAT_PRINT();
// The lines STAT_PRINT writes (console and diagnostic file alike).
std::vector<std::string> stat_print_lines();
// One group's summary block (a blank line and five value lines) to the console (unit 6) or,
// for any other unit, to the diagnostic file.
void STAT_PRINT_GROUP(int unit, const std::string& name, float tstart, float tend, float tinterval);

// One sample of every active group; window ends finalise, write and clear.
void STAT_UPDATE();
// End of the run: every window holding samples is closed and written at the run's end time.
void STAT_FINISH();
void STAT_UPDATE_FLOW();
void STAT_UPDATE_SED();
void STAT_UPDATE_SAL();
void STAT_UPDATE_WAVE();
// Window completion and accumulators of one group.
void STAT_INIT_FLOW();
void STAT_INIT_SED();
void STAT_INIT_SAL();
void STAT_INIT_WAVE();

// Writers of one window end (model-data file, or text files when model-data output is off).
void STAT_WRITE_FLOW();
void STAT_WRITE_SED();
void STAT_WRITE_SAL();
void STAT_WRITE_WAVE();

// The group (flow, sediment, salinity, waves: 1 to 4) whose writer writes the statistic `name`.
int STAT_GROUP_OF_DATASET(const std::string& name);

// Hot start: loads the flow (and, with sediment transport, the sediment transport) statistics
// of the last record in the statistics file into the accumulators. A missing file or group is a
// warning and leaves the accumulators as they are; a missing dataset stops the run.
void STAT_READ();

// The open windows' raw accumulators, for hot-start files: `visit` gets a name that stays the same
// from run to run and the array, for every accumulator that the active groups hold.
void STAT_HOT_FIELDS(const std::function<void(const std::string& name, Array1<float>& a)>& visit);

// Cycle helpers shared by the groups. stat_window_open: false while the window has not begun
// (sediment: inclusive test); stat_window_closes: the sample just taken ends a window.
bool stat_window_open(const STAT_GROUP_TYPE& g, bool inclusive);
bool stat_window_closes(const STAT_GROUP_TYPE& g);

}  // namespace tqr
