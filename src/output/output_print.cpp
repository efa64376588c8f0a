// The "Global Output" section of the run summary: solution files, observation cells, maximum
// water level and the save-point tables.
#include <algorithm>
#include <string>
#include <vector>

#include "dredge/dredge.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "output/output.h"
#include "output/schedule.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "temperature/temperature.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

std::string label_line(const std::string& label) { return " " + label; }

// The value is printed with two decimals, so an interval of 600 s reads "600.00 sec". The trim
// removes padding left by the number formatting.
std::string real_line(const std::string& label, float v) {
  return summary_line(label, trim(VSTRLZ4(v, "(f0.2)")) + " sec");
}

std::string int_line(const std::string& label, long long v) { return summary_line(label, fmt::I0(v)); }

// A file shown by its name and extension.
std::string name_ext(const std::string& file) {
  // Only the folder is dropped. The dot is put back here because the extension is handled without
  // it, so a name with no extension would show a trailing dot.
  std::string folder, name, ext;
  FILEPARTS(file, folder, name, ext);
  return rtrim(name) + "." + rtrim(ext);
}

// The note under an interval that is no whole number of time steps: where its records fall.
void off_step_note(std::vector<std::string>& L, const std::string& indent, float interval) {
  const double dt = g_time.dtime0;
  // The test for a positive interval keeps the note away from zero and from the -1 that marks a
  // group that is off.
  if (interval > 0.0f && !schedule_on_steps(interval, dt))
    L.push_back(summary_line(indent + "Written at:", "the first step at or after each interval (steps of " +
                                                     trim(VSTRLZ4(static_cast<float>(dt), "(f0.2)")) + " sec)"));
}

// The two table headings below are fixed text, so the column widths used in the rows have to be
// changed together with them.
void savept_lines(std::vector<std::string>& L, const SAVE_PT_GROUP& s) {
  L.push_back(summary_line("  Group:", s.name));
  L.push_back(real_line("   Output Interval:", s.interval));
  off_step_note(L, "   ", s.interval);
  L.push_back(int_line("   Number of variables:", s.nvar));
  L.push_back(label_line("    Variable,   File,                                   Units"));
  // The file column is 40 characters wide, or one more than the name when that is longer: a
  // 45-character name gets 46. A long name is therefore shown whole and still separated from the
  // units, at the cost of shifting that row.
  for (int k = 1; k <= s.nvar; ++k)
    L.push_back(" " + std::string(6, ' ') + padded_to(rtrim(s.varname(k)) + " ", 10) +
                fixed(name_ext(s.filename(k)), std::max<size_t>(40, name_ext(s.filename(k)).size() + 1)) + "'" + rtrim(s.units(k)) + "'");
  L.push_back(int_line("   Number of Points:", s.npoints));
  L.push_back(label_line(
      "  Point ID, Point Name,         Cell ID,   X-Coordinate (m),  Y-Coordinate (m)"));
  // The cell array is filled at set-up. Until it reaches point p, the id given on the card is
  // printed instead, which is 0 when the card gave none; the size test also keeps the index within
  // the array.
  for (int p = 1; p <= s.npoints; ++p)
    L.push_back("  " + fmt::I(p, 6) + std::string(5, ' ') + fixed(s.ptname(p), std::max<size_t>(20, rtrim(s.ptname(p)).size() + 1)) +
                fmt::I(p <= s.cell.size() ? CELL_ID(g_geo, s.cell(p)) : s.cellid(p), 6) + std::string(6, ' ') +
                fmt::F(s.xpt(p), 12, 3) + std::string(8, ' ') + fmt::F(s.ypt(p), 12, 3));
}

// The ASCII solution files, by their folder and name, a few to a line.
void ascii_lines(std::vector<std::string>& L) {
  std::string line;
  bool first = true;
  // Only the first line carries the label; later ones have an empty label so that they read as its
  // continuation.
  auto flush = [&] {
    L.push_back(summary_line(first ? "  ASCII Solution Files:" : "", line));
    first = false;
    line.clear();
  };
  for (const std::string& f : ascii_output_files()) {
    const std::string name = "ASCII_Solutions/" + name_ext(f);
    // The extra 1 is the separating space: 35 characters held and a name of 25 make 61, so the
    // line is written out first. The test for an empty line lets a single name longer than 60
    // stand alone without a blank line before it.
    if (!line.empty() && line.size() + 1 + name.size() > 60) flush();
    line += (line.empty() ? "" : " ") + name;
  }
  // Writes the last, partly filled line. With no ASCII files nothing is added, not even the label.
  if (!line.empty()) flush();
}

}  // namespace

// Builds the text from the settled output state without changing it. It relies on OUT_INIT having
// run, since that assigns the file names, clears the group flags and then sets up the schedules.
std::vector<std::string> out_print_lines() {
  const OUT_DEF& o = g_out;
  const Array1<OUTPUT_TIME_LIST>& gl = o.outlist;
  // A legacy explicit sediment run has sedtrans off but still writes the sediment group, so it
  // counts as sediment here.
  const bool sed = g_sed.sedtrans || legacy_sed_only_run(), sal = g_sal.saltrans, heat = g_heat.heattrans;
  std::vector<std::string> L;
  L.push_back("");
  L.push_back(label_line("Global Output"));
  L.push_back(summary_line("  Simulation Label:", o.simlabel));
  if (o.voqaout) {
    if (!rtrim(o.outpath).empty()) L.push_back(summary_line("  Output Path:", o.outpath));
    // The files the run writes: a group without output times writes nothing.
    if (gl(kWSE).on || o.wsemaxout) L.push_back(summary_line("  Water Level File:", name_ext(gl(kWSE).file)));
    if (gl(kVEL).on) L.push_back(summary_line("  Current Velocity File:", name_ext(gl(kVEL).file)));
    if (gl(kEDDY).on) L.push_back(summary_line("  Eddy Viscosity File:", name_ext(gl(kEDDY).file)));
    if (sed && gl(kSED).on) L.push_back(summary_line("  Sediment File:", name_ext(gl(kSED).file)));
    if (sal && gl(kSALT).on) L.push_back(summary_line("  Salinity File:", name_ext(gl(kSALT).file)));
    if (heat && gl(kTEMPERATURE).on)
      L.push_back(summary_line("  Temperature File:", name_ext(gl(kTEMPERATURE).file)));
    // Written whenever its group is on: with the sediment model, or with a bathymetry update alone.
    // Dredging writes the depth and bed change there at the other groups' output times.
    if (gl(kMORPH).on || g_dredge.dredgeon)
      L.push_back(summary_line("  Morphology Change File:", name_ext(gl(kMORPH).file)));
    // The WAVEADV group gets no line of its own; its default file name ends in "_wave.h5" just as
    // this group's does.
    if (gl(kWAVE).on) L.push_back(summary_line("  Wave File:", name_ext(gl(kWAVE).file)));
    if (gl(kMET).on) L.push_back(summary_line("  Meteorological File:", name_ext(gl(kMET).file)));
    if (gl(kBEDCOMP).on) L.push_back(summary_line("  Bed Composition File:", name_ext(gl(kBEDCOMP).file)));
    if (gl(kFRIC).on)
      L.push_back(summary_line("  Bed Friction/Roughness File:", name_ext(gl(kFRIC).file)));
    if (g_diag.debugmode) L.push_back(summary_line("  Diagnostic File:", o.diagh5file));
  } else {
    L.push_back(summary_line("  Output Path:", "ASCII_Solutions/"));
  }
  if (o.tecplotout) {
    L.push_back(summary_line("  Tecplot Snapshot File:", o.tecplotdat));
    L.push_back(summary_line("  Tecplot History File:", o.tecplothis));
  }
  if (o.asciiout) ascii_lines(L);
  // Time lists whose times fall between time steps.
  for (int n = 1; n <= o.timelist.size(); ++n) {
    // A list is noted only if a group that is on uses it, and the search ends at its first
    // off-step time. List times are in hours and the step in seconds, hence the 3600: 0.51 h is
    // 1836 s, which falls between the 10 s steps at 1830 and 1840.
    const TIME_LIST_TYPE& list = o.timelist(n);
    bool used = false, off = false;
    for (int g = 1; g <= noutgroups; ++g) used = used || (gl(g).on && gl(g).listno == n);
    for (int k = 1; used && !off && k <= list.ntimes; ++k)
      off = !schedule_on_steps(3600.0 * list.times(k), g_time.dtime0);
    if (off)
      L.push_back(summary_line("  Time List " + fmt::I0(n) + ":", "times between steps are written at the first step after them"));
  }
  if (o.obsout) {
    // The labels follow the observation group numbers 1 to 4, so their order must match that of
    // the groups.
    static const char* const kIncrementLabels[nobsgroups] = {
        "  Time series increment:", "  Flow rate increment:", "  Transport increment:", "  Bed increment:"};
    L.push_back(summary_line("Observation Cells:", "ON"));
    for (int g = 1; g <= nobsgroups; ++g)
      if (o.obsgroup(g).on) {
        const OBS_CELL_GROUP& grp = o.obsgroup(g);
        L.push_back(real_line(kIncrementLabels[g - 1], grp.increment));
        off_step_note(L, "  ", grp.increment);
        // The set-up created the files of the variables this run has.
        std::string files;
        for (int k = 1; k <= grp.nvar; ++k)
          if (file_exists(grp.filename(k))) files += (files.empty() ? "" : " ") + name_ext(grp.filename(k));
        if (!files.empty()) L.push_back(summary_line("    Files:", files));
      }
  }
  if (o.wsemaxout) L.push_back(summary_line("  Maximum Water Level Output:", "ON"));
  if (o.saveptout) {
    L.push_back("");
    L.push_back(summary_line("Save Points:", "ON"));
    L.push_back(summary_line("  List File:", rtrim(g_run.casename) + ".spx"));
    for (const SAVE_PT_GROUP& s : o.saveptgroup)
      if (s.on) savept_lines(L, s);
  }
  return L;
}

void OUT_PRINT() { summary_block(out_print_lines()); }

}  // namespace tqr
