// Observation cells: set-up of the groups' text files and the per-step writer.
//
// File "<flowpath><case>_<var>.txt": one line "% cell <id> "<name>"" per cell, header lines
// "% time(hrs)" with up to 255 full-grid ids (I10 each), then one data line per output time: the time (F11.4) and one value per cell
// (ES11.4, one blank before each), at most 255 values per line.
#include <algorithm>
#include <cmath>

#include "flow/flow.h"
#include "hotstart/hotstart.h"
#include "geospatial/geo.h"
#include "output/output.h"
#include "output/schedule.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

namespace tqr {

namespace {

constexpr int kPerLine = 255;  // ids or values per line

// The line of one output time, kept between writes so that the step allocates nothing new.
std::string g_obsline;

enum ObsGroupNo : int { kTimeSeries = 1, kFlowRate, kTransport, kBedComposition };

// Transport variables without a field in this run have no file: "Csus", "qtx", "qty" need
// sediment transport, "sal" salinity transport.
bool has_file(int group, const std::string& var) {
  if (group != kTransport) return true;
  if (var == "Csus" || var == "qtx" || var == "qty") return g_sed.sedtrans;
  if (var == "sal") return g_sal.saltrans;
  return true;
}

// One "% cell <id> <name>" line per cell (the name as given on its card line), then the column
// line of ids.
std::string header(const OBS_CELL_GROUP& grp) {
  std::string s;
  for (int i = 1; i <= grp.npoints; ++i) {
    const std::string name = i <= grp.label.size() ? rtrim(grp.label(i)) : std::string();
    s += "% cell" + fmt::I(grp.cellid(i), 10) + (name.empty() ? "" : "  \"" + name + "\"") + "\n";
  }
  s += "% time(hrs)";
  for (int i = 1; i <= grp.npoints; ++i) {
    if (i > 1 && (i - 1) % kPerLine == 0) s += "\n% time(hrs)";
    s += fmt::I(grp.cellid(i), 10);
  }
  return s + "\n";
}

// Appends one data line of variable k of group g, the value of cell i being value(i).
template <class F>
void write_obs_var(int g, int k, F&& value) {
  const OBS_CELL_GROUP& grp = g_out.obsgroup(g);
  std::string& s = g_obsline;
  s.clear();
  s += ' ';
  s += fmt::F(g_time.timehrs, 11, 4);
  for (int i = 1; i <= grp.npoints; ++i) {
    if (i > 1 && (i - 1) % kPerLine == 0) s += '\n';
    s += ' ';
    s += fmt::ES(value(grp.cell(i)), 11, 4);
  }
  s += '\n';
  append_text(grp.filename(k), s);
}

}  // namespace

void OBS_CELL_INIT() {
  OUT_DEF& o = g_out;
  OBS_CELL_GROUP& bed = o.obsgroup(kBedComposition);
  if (bed.on && !g_sed.sedtrans) {
    DIAG_PRINT_WARNING("Bed composition observation cells need sediment transport",
                       "  The Bed_Composition observation group is switched off");
    bed.on = false;
  }

  const std::string base = output_folder() + rtrim(g_run.casename) + "_";
  for (int g = 1; g <= nobsgroups; ++g) {
    OBS_CELL_GROUP& grp = o.obsgroup(g);
    if (!grp.on) {
      grp.increment = -1.0f;
      continue;
    }
    grp.increment = std::max(grp.increment, static_cast<float>(g_time.dtime0));
    for (int k = 1; k <= grp.nvar; ++k) grp.filename(k) = base + rtrim(grp.varname(k)) + ".txt";
    // The files are written afresh: one named like an input of the run would destroy it.
    for (int k = 1; k <= grp.nvar; ++k)
      for (const auto& [what, in] : run_input_files())
        if (!rtrim(in).empty() && same_file_name(grp.filename(k), rtrim(in)))
          DIAG_PRINT_ERROR("Output file would overwrite an input file: " + grp.filename(k),
                           "  It is the " + what + ": " + rtrim(in),
                           "  Observation group: " + rtrim(grp.name) + " writes <case>_" + rtrim(grp.varname(k)) +
                               ".txt",
                           grp.place.size() > 0 ? "  Observation cells from " + grp.place(1) : std::string());
    // A cell that is not active would be read at no cell: refuse it before any file is touched.
    for (int i = 1; i <= grp.npoints; ++i)
      if (CELL_OF_ID(g_geo, grp.cellid(i)) == 0)
        DIAG_PRINT_ERROR("Observation cell is not an active cell: " + fmt::I0(grp.cellid(i)),
                         "  Observation group: " + rtrim(grp.name),
                         i <= grp.place.size() ? "  Cell line: " + grp.place(i) : std::string("  Cell line unknown"));
  }

  // Cold start: each file afresh with its header. Hot start: the new lines follow the earlier
  // run's lines up to the restart time in the same file (those after it, of a run that went
  // further, and a line cut short are dropped); a missing file starts with the header.
  const double restart = static_cast<double>(g_hot.peektime);
  for (int g = 1; g <= nobsgroups; ++g) {
    const OBS_CELL_GROUP& grp = o.obsgroup(g);
    if (!grp.on) continue;
    const std::string text = header(grp);
    for (int k = 1; k <= grp.nvar; ++k) {
      if (!has_file(g, grp.varname(k))) continue;
      const std::string& file = grp.filename(k);
      std::string kept;
      // Times are written to 4 decimals. A continuation's file changes once every start-up check
      // has passed.
      if (outputs_start_afresh())
        replace_text(file, text);
      else if (!file_exists(file) ||
               !series_up_to(file, SeriesText::kObservation, 1 + grp.npoints, restart, 5.0e-5 + 1.0e-7, kept))
        OUT_CONTINUE_REPLACE(file, text);
      else
        OUT_CONTINUE_REPLACE(file, kept.rfind('%', 0) == 0 ? kept : text + kept);
    }
  }

  for (int g = 1; g <= nobsgroups; ++g) {
    OBS_CELL_GROUP& grp = o.obsgroup(g);
    if (!grp.on) continue;
    grp.cell.resize(grp.npoints);
    for (int i = 1; i <= grp.npoints; ++i) grp.cell(i) = CELL_OF_ID(g_geo, grp.cellid(i));
  }
}

void WRITE_OBS_CELL() {
  const FLOW_DEF& f = g_flow;
  const SED_DEF& s = g_sed;
  if (g_time.timesec8 == g_out.obslasttime) return;
  g_out.obslasttime = g_time.timesec8;
  for (int g = 1; g <= nobsgroups; ++g) {
    const OBS_CELL_GROUP& grp = g_out.obsgroup(g);
    if (!grp.on || !schedule_due_every(0.0, static_cast<double>(grp.increment))) continue;
    switch (g) {
      case kTimeSeries:
        write_obs_var(g, 1, [&](int i) { return point_value(f.u, i); });
        write_obs_var(g, 2, [&](int i) { return point_value(f.v, i); });
        write_obs_var(g, 3, [&](int i) { return point_value(f.eta, i); });
        break;
      case kFlowRate:
        write_obs_var(g, 1, [&](int i) { return point_value(f.u, i) * point_value(f.h, i); });
        write_obs_var(g, 2, [&](int i) { return point_value(f.v, i) * point_value(f.h, i); });
        break;
      case kTransport:
        if (s.sedtrans) {
          write_obs_var(g, 1, point_suspended_conc);
          write_obs_var(g, 2, [&](int i) { return point_value(s.qtx, i); });
          write_obs_var(g, 3, [&](int i) { return point_value(s.qty, i); });
        }
        if (g_sal.saltrans) write_obs_var(g, 4, [&](int i) { return point_value(g_sal.sal, i); });
        break;
      case kBedComposition:
        // One line per size class, in class order, each with the time.
        if (!s.pbk.allocated()) break;
        for (int k = 1; k <= s.nsed; ++k)
          write_obs_var(g, 1, [&](int i) {
            const Array2<float>& pbk = s.pbk(1);
            return i <= pbk.extent(1) && k <= pbk.extent(2) ? pbk(i, k) : -999.0f;
          });
        break;
    }
  }
}

}  // namespace tqr
