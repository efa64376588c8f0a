// Statistics files: one time step per window end in the statistics file (or one text file per
// statistic when model-data output is off), and the hot-start reload of the accumulators.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "interpolation/interpolation.h"
#include "io/dataset_order.h"
#include "io/text_datasets.h"
#include "io/voqa_datasets.h"
#include "modeldata/voqa_calls.h"
#include "hotstart/hotstart.h"
#include "output/dataset_writers.h"
#include "output/output.h"
#include "output/own_copies.h"
#include "sediment/sediment.h"
#include "statistics/stat_private.h"
#include "statistics/statistics.h"
#include "flow/flow.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"

namespace tqr {

// The prefix from output_folder() is added only when g_out.outpathplace is set; otherwise the
// result is the bare relative name "Statistics". The text writers below receive it as their
// folder, the VOQA writers do not.
std::string STAT_TEXT_FOLDER() {
  return (g_out.outpathplace.empty() ? std::string() : output_folder()) + "Statistics";
}

// Sorts a dataset into its statistics group by the start of its name, case-sensitive: "Ursell_Max"
// gives kStatWave, "Conc_Norm_Res_Avg" gives kStatSed. Whatever matches nothing falls to
// kStatFlow, so a new salinity, wave or sediment statistic whose name has none of these prefixes
// would be counted as flow.
int STAT_GROUP_OF_DATASET(const std::string& name) {
  auto starts = [&](const char* p) { return name.rfind(p, 0) == 0; };
  if (starts("Salinity_")) return kStatSal;
  if (starts("Wave_") || starts("Ursell_")) return kStatWave;
  if (starts("Sed_") || name == "Ones" || starts("Conc_")) return kStatSed;
  return kStatFlow;
}

namespace {

// Empty means that no copy is open. While it is set, g_stat.statfile holds the path of the copy,
// and stat_file_commit uses this name to put things back.
std::string g_stat_final;  // the statistics file while its records go to a copy

// Redirects the VOQA records to a copy of the statistics file, so that the file itself keeps its
// earlier steps whole until stat_file_commit. The first group to write in an update makes the
// copy; for the groups after it the call returns at once and their records join the same copy.
void stat_file_start() {
  STAT_DEF& s = g_stat;
  if (!g_stat_final.empty()) return;
  const std::string final_name = rtrim(s.statfile);
  // A copy left by a run killed while it wrote its records is removed when it carries this
  // program's marker (never a file the run reads), and the records go to a fresh copy of the
  // file as it stands.
  std::vector<std::string> inputs;
  for (const auto& [what, in] : run_input_files()) inputs.push_back(in);
  own_copies_clean(final_name, ".part", inputs);
  const std::string part = own_copy_start(final_name, ".part");
  // At the first record there may be no statistics file yet, and then there is nothing to carry
  // over. The error_code form of copy_file reports a failure through ec instead of throwing, so
  // the message can name both paths.
  if (file_exists(final_name)) {
    std::error_code ec;
    std::filesystem::copy_file(native_path(final_name), native_path(part), ec);
    if (ec)
      DIAG_PRINT_ERROR("Cannot copy the statistics file to write its records", "  File: " + final_name,
                       "  Copy: " + part, "  " + ec.message());
  }
  // The two names change over together and only after the copying: from here on whatever uses
  // g_stat.statfile reaches the copy, until the commit restores the name.
  g_stat_final = final_name;
  s.statfile = part;
}

}  // namespace

// Ends what stat_file_start began. STAT_UPDATE calls it once after all groups have had their turn,
// so windows that close at the same step share one copy and one rename. Without an open copy (no
// window closed, or text output) it does nothing.
void stat_file_commit() {
  if (g_stat_final.empty()) return;
  STAT_DEF& s = g_stat;
  const std::string part = s.statfile;
  // The state is restored before the rename is tried, so that g_stat.statfile names the real file
  // again even if the rename fails, and the message can give both paths.
  s.statfile = g_stat_final;
  g_stat_final.clear();
  std::error_code ec;
  // The rename takes the place of an existing file of that name. Only when it succeeds is the copy
  // reported as done; after a failure the records are still under the copy's name.
  std::filesystem::rename(native_path(part), native_path(s.statfile), ec);
  if (!ec) own_copy_done(part);
  if (ec)
    DIAG_PRINT_ERROR("Cannot put the statistics records written in place", "  File: " + s.statfile,
                     "  Records written to: " + part, "  " + ec.message());
}

// Opens the writing of one group and tells the caller whether to go on. It has to come before the
// group's first stat_write_scalar or stat_write_vector, because it switches g_stat.statfile to the
// copy; records written earlier would go straight into the statistics file.
bool stat_write_begin(const std::string& group) {
  const bool voqa = g_out.voqaout;
  const float th = g_time.timehrs;
  std::string text = std::string("Writing ") + (voqa ? "VOQA " : "ASCII ") + group + " Statistics at: ";
  // Padded to the column of the time, never cut.
  if (text.size() < 39) text.resize(39, ' ');
  // Padding lines up the times of the different groups: the VOQA flow text has 33 characters and
  // gets 6 blanks, the ASCII sediment text has 38 and gets 1. The message is stored even when
  // nothing will be written.
  g_diag.msg2 = text + fmt::F(th, 7, 2) + " hrs";
  // Text output is skipped at time zero, without a message; VOQA output is written at any time.
  const bool write = voqa || th != 0.0f;
  if (write) DIAG_PRINT_MESSAGE(g_diag.msg2);
  if (write && voqa) stat_file_start();
  return write;
}

// Writes one statistic in the form the run has chosen. The text writer is given neither units nor
// time, so these reach the VOQA file only. The file name is read from g_stat at each call, which
// is how the redirection to the copy takes effect.
void stat_write_scalar(const std::string& name, const Array1<float>& a, const std::string& units, int mode) {
  const STAT_DEF& s = g_stat;
  if (g_out.voqaout)
    WRITESCALH5(s.statfile, s.statpath, name, a, units, g_time.timehrs, mode, DatasetLayout::grid);
  else
    WRITESCALTXT(s.statfile, STAT_TEXT_FOLDER(), name, a, mode, DatasetLayout::grid);
}

// Vector counterpart of stat_write_scalar: both components go out under one dataset name, without
// the _X and _Y of the accumulators.
void stat_write_vector(const std::string& name, const Array1<float>& x, const Array1<float>& y,
                       const std::string& units, int mode) {
  const STAT_DEF& s = g_stat;
  if (g_out.voqaout)
    WRITEVECH5(s.statfile, s.statpath, name, x, y, units, g_time.timehrs, mode, DatasetLayout::grid);
  else
    WRITEVECTXT(s.statfile, STAT_TEXT_FOLDER(), name, x, y, mode, DatasetLayout::grid);
}

namespace {

// On a mesh the node means of the flow statistics take only the cells with wet samples in the
// window: a cell that was never wet holds the start values (0, 1e20) and no statistic of its
// own. The level average there is the mean over the wet samples, so that it lies among the levels
// the records show. In force for its lifetime; mode() is the writers' mapping mode.
class FlowStatCells {
 public:
  // Fills the cell flags and wet means from the accumulators, so it must run after flow_finalise
  // and before flow_clear. If the output is not on nodes or the work fields are not allocated, it
  // returns early, in_force_ stays empty and the writers see the plain accumulators.
  FlowStatCells() {
    STAT_DEF& s = g_stat;
    const int n = g_geo.ncells;
    // Only node values (a mesh's) are means over cells that need choosing.
    if (!dataset_on_nodes(DatasetLayout::grid) || s.sampled.size() < n || s.WSE_Wet_Avg.size() < n) return;
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
      // Hydroperiod and WSE_Avg have both been multiplied by the same window factor, so their
      // quotient is the sum of the levels over the number of wet samples. With 4 samples, 2 of
      // them wet at 1.0 and 2.0 m, WSE_Avg is 3/4 = 0.75 and Hydroperiod 2/4 = 0.5, which gives
      // 1.5 m. The test on wet also avoids 0/0 in a never-wet cell.
      const float wet = s.Hydroperiod(i);
      s.sampled(i) = wet > 0.0f ? 1 : 0;
      s.WSE_Wet_Avg(i) = wet > 0.0f ? s.WSE_Avg(i) / wet : 0.0f;
    }
    // Put in force only once the flags of all cells are set.
    in_force_.emplace(s.sampled);
  }
  // Mode and level field hang on the same test, so the wet mean is never combined with the mode
  // that goes without the choice of cells.
  int mode() const { return in_force_ ? 0 : 1; }
  const Array1<float>& level_average() const { return in_force_ ? g_stat.WSE_Wet_Avg : g_stat.WSE_Avg; }

 private:
  std::optional<NodeMeanCells> in_force_;
};

}  // namespace

// Writes the window that STAT_UPDATE_FLOW has just closed: flow_finalise has turned the sums into
// means, and flow_clear wipes them right after this returns.
void STAT_WRITE_FLOW() {
  if (!stat_write_begin("Flow")) return;
  const STAT_DEF& s = g_stat;
  const bool regular = cells_have_axis_widths(g_geo);
  // Has to live to the end of the function, as the choice of cells ends with it; a temporary would
  // drop it before the first record.
  const FlowStatCells cells;
  const int mode = cells.mode();
  using Entry = std::pair<const char*, const Array1<float>*>;
  auto scalars = [mode](std::initializer_list<Entry> list, const char* units) {
    for (const auto& [name, a] : list) stat_write_scalar(name, *a, units, mode);
  };
  scalars({{"WSE_Max", &s.WSE_Max}, {"WSE_Min", &s.WSE_Min}}, "m");
  scalars({{"WSE_Max_Time", &s.WSE_Max_Time}, {"WSE_Min_Time", &s.WSE_Min_Time}}, "hrs");
  scalars({{"WSE_Avg", &cells.level_average()}}, "m");
  // The share of wet samples is 0 in a never-wet cell, a value of its own: every cell counts.
  stat_write_scalar("Hydroperiod", s.Hydroperiod, "none");
  scalars({{"WSE_Grad_Max_Mag", &s.WSE_Grad_Max_Mag}}, "none");
  // The components are those of the sample with the highest speed, not separate maxima of x and y,
  // so they agree with the magnitude and time written next.
  stat_write_vector("Current_Vel_Max", s.Current_Vel_Max_X, s.Current_Vel_Max_Y, "m/s", mode);
  scalars({{"Current_Vel_Max_Mag", &s.Current_Vel_Max_Mag}}, "m/s");
  scalars({{"Current_Vel_Max_Time", &s.Current_Vel_Max_Time}}, "hrs");
  // The mean is over all samples of the window, dry ones counting as zero, and the magnitude is
  // that of the mean vector: velocities of +1 and -1 m/s leave a residual of 0.
  stat_write_vector("Current_Residual", s.Current_Residual_X, s.Current_Residual_Y, "m/s", mode);
  scalars({{"Current_Residual_Mag", &s.Current_Residual_Mag}}, "m/s");
  scalars({{"Flow_Curvature", &s.Flow_Curvature}}, "1/m");
  scalars({{"Current_Grad_Max_Mag", &s.Current_Grad_Max_Mag}}, "1/s");
  // Without axis widths STAT_INIT_FLOW leaves the Courant and Froude quality fields empty, so
  // there would be nothing to write.
  if (regular)
    scalars({{"Grid_Qual_Smoothness", &s.Grid_Qual_Smoothness},
             {"Grid_Qual_Courant_X", &s.Grid_Qual_Courant_X},
             {"Grid_Qual_Courant_Y", &s.Grid_Qual_Courant_Y},
             {"Grid_Qual_Froude_X", &s.Grid_Qual_Froude_X},
             {"Grid_Qual_Froude_Y", &s.Grid_Qual_Froude_Y}},
            "none");
  // Written for explicit runs too, where flow_sample finds no residual arrays and adds nothing to
  // these fields.
  scalars({{"Vx_Norm_Res_Avg", &s.Vx_Norm_Res_Avg},
           {"Vy_Norm_Res_Avg", &s.Vy_Norm_Res_Avg},
           {"Pres_Norm_Res_Avg", &s.Pres_Norm_Res_Avg},
           {"Vx_Norm_Res_Max", &s.Vx_Norm_Res_Max},
           {"Vy_Norm_Res_Max", &s.Vy_Norm_Res_Max},
           {"Pres_Norm_Res_Max", &s.Pres_Norm_Res_Max}},
          "none");
  // flow_sample gathers the Froude maxima on any grid but the Courant maxima only where cells have
  // axis widths; both are written only in the latter case.
  if (regular)
    scalars({{"Courant_Max_X", &s.Courant_Max_X},
             {"Courant_Max_Y", &s.Courant_Max_Y},
             {"Froude_Max_X", &s.Froude_Max_X},
             {"Froude_Max_Y", &s.Froude_Max_Y}},
            "none");
  scalars({{"dudx_Max", &s.dudx_Max}, {"dudy_Max", &s.dudy_Max}, {"dvdx_Max", &s.dvdx_Max}, {"dvdy_Max", &s.dvdy_Max}},
          "1/s");
}

void STAT_WRITE_SED() {
  if (!stat_write_begin("Sediment")) return;
  const STAT_DEF& s = g_stat;
  // Sized to ncellsD like the accumulators from stat_alloc, not just to the ncells active cells.
  Array1<float> ones(g_geo.ncellsD, 1.0f);
  stat_write_scalar("Ones", ones, "none");
  stat_write_vector("Sed_Transp_Max", s.Sed_Transp_Max_X, s.Sed_Transp_Max_Y, "kg/m/s");
  stat_write_scalar("Sed_Transp_Max_Mag", s.Sed_Transp_Max_Mag, "kg/m/s");
  stat_write_vector("Sed_Transp_Net", s.Sed_Transp_Net_X, s.Sed_Transp_Net_Y, "kg/m/s");
  stat_write_scalar("Sed_Transp_Net_Mag", s.Sed_Transp_Net_Mag, "kg/m/s");
  stat_write_scalar("Sed_Transp_Gross_Mag", s.Sed_Transp_Gross_Mag, "kg/m/s");
  stat_write_scalar("Conc_Norm_Res_Avg", s.Conc_Norm_Res_Avg, "none");
}

// The Salinity_ prefix of these names is what STAT_GROUP_OF_DATASET goes by.
void STAT_WRITE_SAL() {
  if (!stat_write_begin("Salinity")) return;
  const STAT_DEF& s = g_stat;
  stat_write_scalar("Salinity_Max", s.Salinity_Max, "ppt");
  stat_write_scalar("Salinity_Min", s.Salinity_Min, "ppt");
  stat_write_scalar("Salinity_Avg", s.Salinity_Avg, "ppt");
  stat_write_scalar("Salinity_Norm_Res", s.Salinity_Norm_Res, "none");
}

void STAT_WRITE_WAVE() {
  if (!stat_write_begin("Wave")) return;
  const STAT_DEF& s = g_stat;
  stat_write_scalar("Wave_Height_Max", s.Wave_Height_Max, "m");
  stat_write_scalar("Wave_Breaking_Max", s.Wave_Breaking_Max, "none");
  stat_write_scalar("Ursell_Max", s.Ursell_Max, "none");
  stat_write_scalar("Wave_Height_Mean", s.Wave_Height_Mean, "m");
  // The vector needs a name of its own, since Wave_Height_Mean is already taken by the scalar
  // under the same path.
  stat_write_vector("Wave_Height_Mean_Vec", s.Wave_Height_Mean_Vec_X, s.Wave_Height_Mean_Vec_Y, "m");
  stat_write_scalar("Wave_Period_Mean", s.Wave_Period_Mean, "sec");
}

namespace {

// One statistic restored at a hot start: its dataset name and accumulator(s).
struct Restored {
  // Appended to g_stat.statpath to form the dataset path, so it must equal the name the STAT_WRITE
  // functions use.
  const char* name;
  // Points at a field of g_stat, which keeps ownership; reading through it overwrites the
  // accumulator in place.
  Array1<float>* x;
  Array1<float>* y;  // second component of a vector, else null
};

// The last stored step of one statistic; a dataset that is missing or cannot be read stops the
// run naming the file and the path.
void read_last(const Restored& r) {
  const STAT_DEF& s = g_stat;
  const std::string path = s.statpath + r.name;
  int nsteps = 0, status = 0;
  double reftime = 0.0;
  float time = 0.0f;
  if (r.y)
    READVECLASTH5(s.statfile, path, nsteps, *r.x, *r.y, reftime, time, status, DatasetLayout::grid);
  else
    READSCALLASTH5(s.statfile, path, nsteps, *r.x, reftime, time, status, DatasetLayout::grid);
  // Status -2 is told apart as a dataset that could not be opened; other negative values mean that
  // the reading failed.
  if (status == -2) DIAG_PRINT_ERROR("Could not open dataset from", "  File: " + s.statfile, "  Path: " + path);
  if (status < 0) DIAG_PRINT_ERROR("Could not read dataset from", "  File: " + s.statfile, "  Path: " + path);
  // A time or value that is not a finite number would trap where the statistics go on.
  if (!std::isfinite(time) || std::fabs(time) > 1.0e30f) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(time));
    DIAG_PRINT_ERROR("Invalid time in simulation statistics file: " + std::string(buf) + " hrs",
                     "  File: " + s.statfile, "  Path: " + path);
  }
  // Bounded by the array as well as the grid, so the check cannot run past the end of a shorter
  // accumulator.
  const long n = std::min<long>(g_geo.ncells, r.x->size());
  for (long i = 1; i <= n; ++i)
    if (!std::isfinite((*r.x)(i)) || (r.y && i <= r.y->size() && !std::isfinite((*r.y)(i))))
      DIAG_PRINT_ERROR("Simulation statistics value is not a number", "  File: " + s.statfile, "  Path: " + path,
                       "  First cell: " + std::to_string(CELL_ID(g_geo, i)));
}

}  // namespace

// Reloads accumulators from the statistics file. A file or group that cannot be opened only gives
// a warning and leaves all accumulators as they are, while a dataset of the wrong size or with bad
// values is an error. The work goes in three passes: list the statistics wanted, check all their
// sizes, then read.
void STAT_READ() {
  STAT_DEF& s = g_stat;
  const std::string group = rtrim(g_out.simlabel);
  VqStatus st = 0;
  VqId file = -1, grp = -1;
  VQ_OPEN_FILE(s.statfile, true, file, st);
  if (st < 0) {
    DIAG_PRINT_WARNING("Could not open simulation statistics file: ", s.statfile);
    return;
  }
  VQ_OPEN_GROUP(file, group, grp, st);
  if (st < 0) {
    VQ_CLOSE_FILE(file, st);
    DIAG_PRINT_WARNING("Invalid dataset in simulation statistics file: ", s.statfile, "  Path: " + group);
    return;
  }
  // The group was opened only to see that it exists; the datasets below are reached by their full
  // paths.
  VQ_CLOSE_GROUP(grp, st);

  // Only groups that are switched on are asked for, so a file without the datasets of an unused
  // group still passes.
  std::vector<Restored> list;
  if (s.statgroup(kStatFlow).on)
    list.insert(list.end(), {{"Current_Vel_Max", &s.Current_Vel_Max_X, &s.Current_Vel_Max_Y},
                             {"Current_Vel_Max_Mag", &s.Current_Vel_Max_Mag, nullptr},
                             {"WSE_Max", &s.WSE_Max, nullptr},
                             {"Current_Residual", &s.Current_Residual_X, &s.Current_Residual_Y},
                             {"Current_Residual_Mag", &s.Current_Residual_Mag, nullptr},
                             {"Hydroperiod", &s.Hydroperiod, nullptr},
                             {"WSE_Grad_Max_Mag", &s.WSE_Grad_Max_Mag, nullptr},
                             {"Current_Grad_Max_Mag", &s.Current_Grad_Max_Mag, nullptr}});
  if (g_sed.sedtrans && s.statgroup(kStatSed).on)
    list.insert(list.end(), {{"Sed_Transp_Net", &s.Sed_Transp_Net_X, &s.Sed_Transp_Net_Y},
                             {"Sed_Transp_Net_Mag", &s.Sed_Transp_Net_Mag, nullptr},
                             {"Sed_Transp_Gross_Mag", &s.Sed_Transp_Gross_Mag, nullptr},
                             {"Sed_Transp_Max", &s.Sed_Transp_Max_X, &s.Sed_Transp_Max_Y}});

  // A file of another grid (the grid changed between the runs) would put its values on the
  // wrong cells: it stops the run before any accumulator is touched.
  for (const Restored& r : list) {
    const std::string path = s.statpath + r.name;
    VQ_OPEN_GROUP(file, path, grp, st);
    if (st < 0) continue;  // the reader reports it
    // Starts at a value no grid can match.
    int n = -1;
    VQ_GET_DATASET_NUMVALS(grp, n, st);
    // A count that could not be read is not taken for a wrong grid; read_last deals with that
    // dataset. The result is kept before the group is closed, because the close overwrites st.
    const bool other_grid = st >= 0 && n != dataset_value_count(DatasetLayout::grid);
    VQ_CLOSE_GROUP(grp, st);
    if (other_grid) {
      VQ_CLOSE_FILE(file, st);
      DIAG_PRINT_ERROR("Invalid dataset in simulation statistics file: ", s.statfile, "  Path: " + path,
                       "  Size of dataset does not match grid.");
    }
  }
  // Closed before the reading, since read_last goes by file name and not through this handle.
  VQ_CLOSE_FILE(file, st);

  // Runs only after the whole list has passed the size check, so a mismatch in the last dataset
  // cannot leave the first ones already overwritten.
  for (const Restored& r : list) read_last(r);
}

}  // namespace tqr

namespace tqr {

// Hands each accumulator of the active groups to visit by reference, so the caller can either save
// or fill it. Vector components go separately under _X and _Y names, unlike in the statistics
// file. Between window ends the values are raw: WSE_Avg is still a sum of levels and Hydroperiod a
// count of wet samples. The sample count of the group is not among them.
void STAT_HOT_FIELDS(const std::function<void(const std::string& name, Array1<float>& a)>& visit) {
  STAT_DEF& s = g_stat;
  using Entry = std::pair<const char*, Array1<float>*>;
  // Empty fields are passed over, such as Grid_Qual_Courant_X on a grid without axis widths, so
  // the set of names visited depends on the grid as well as on the groups.
  auto group = [&](int k, std::initializer_list<Entry> list) {
    if (!s.statgroup(k).on) return;
    for (const auto& [name, a] : list)
      if (a->size() > 0) visit(name, *a);
  };
  // Grid_Qual_Smoothness is absent because STAT_INIT_FLOW computes it from the geometry and
  // flow_clear leaves it alone; it gathers nothing over time.
  group(kStatFlow, {{"WSE_Max", &s.WSE_Max}, {"WSE_Max_Time", &s.WSE_Max_Time}, {"WSE_Min", &s.WSE_Min},
                    {"WSE_Min_Time", &s.WSE_Min_Time}, {"WSE_Avg", &s.WSE_Avg},
                    {"Current_Vel_Max_Mag", &s.Current_Vel_Max_Mag}, {"Current_Vel_Max_X", &s.Current_Vel_Max_X},
                    {"Current_Vel_Max_Y", &s.Current_Vel_Max_Y}, {"Current_Vel_Max_Time", &s.Current_Vel_Max_Time},
                    {"Current_Residual_X", &s.Current_Residual_X}, {"Current_Residual_Y", &s.Current_Residual_Y},
                    {"Current_Residual_Mag", &s.Current_Residual_Mag}, {"Flow_Curvature", &s.Flow_Curvature},
                    {"Hydroperiod", &s.Hydroperiod}, {"Vx_Norm_Res_Avg", &s.Vx_Norm_Res_Avg},
                    {"Vy_Norm_Res_Avg", &s.Vy_Norm_Res_Avg}, {"Pres_Norm_Res_Avg", &s.Pres_Norm_Res_Avg},
                    {"Vx_Norm_Res_Max", &s.Vx_Norm_Res_Max}, {"Vy_Norm_Res_Max", &s.Vy_Norm_Res_Max},
                    {"Pres_Norm_Res_Max", &s.Pres_Norm_Res_Max}, {"WSE_Grad_Max_Mag", &s.WSE_Grad_Max_Mag},
                    {"Current_Grad_Max_Mag", &s.Current_Grad_Max_Mag}, {"Froude_Max_X", &s.Froude_Max_X},
                    {"Froude_Max_Y", &s.Froude_Max_Y}, {"dudx_Max", &s.dudx_Max}, {"dudy_Max", &s.dudy_Max},
                    {"dvdx_Max", &s.dvdx_Max}, {"dvdy_Max", &s.dvdy_Max}, {"Courant_Max_X", &s.Courant_Max_X},
                    {"Courant_Max_Y", &s.Courant_Max_Y}, {"Grid_Qual_Courant_X", &s.Grid_Qual_Courant_X},
                    {"Grid_Qual_Courant_Y", &s.Grid_Qual_Courant_Y}, {"Grid_Qual_Froude_X", &s.Grid_Qual_Froude_X},
                    {"Grid_Qual_Froude_Y", &s.Grid_Qual_Froude_Y}});
  group(kStatSed, {{"Sed_Transp_Max_X", &s.Sed_Transp_Max_X}, {"Sed_Transp_Max_Y", &s.Sed_Transp_Max_Y},
                   {"Sed_Transp_Max_Mag", &s.Sed_Transp_Max_Mag}, {"Sed_Transp_Net_X", &s.Sed_Transp_Net_X},
                   {"Sed_Transp_Net_Y", &s.Sed_Transp_Net_Y}, {"Sed_Transp_Net_Mag", &s.Sed_Transp_Net_Mag},
                   {"Sed_Transp_Gross_Mag", &s.Sed_Transp_Gross_Mag}, {"Conc_Norm_Res_Avg", &s.Conc_Norm_Res_Avg}});
  group(kStatSal, {{"Salinity_Max", &s.Salinity_Max}, {"Salinity_Min", &s.Salinity_Min},
                   {"Salinity_Avg", &s.Salinity_Avg}, {"Salinity_Norm_Res", &s.Salinity_Norm_Res}});
  group(kStatWave, {{"Ursell_Max", &s.Ursell_Max}, {"Wave_Height_Max", &s.Wave_Height_Max},
                    {"Wave_Breaking_Max", &s.Wave_Breaking_Max}, {"Wave_Height_Mean_Vec_X", &s.Wave_Height_Mean_Vec_X},
                    {"Wave_Height_Mean_Vec_Y", &s.Wave_Height_Mean_Vec_Y}, {"Wave_Height_Mean", &s.Wave_Height_Mean},
                    {"Wave_Period_Mean", &s.Wave_Period_Mean}});
}

}  // namespace tqr
