// The wave model's entry: start-up, and the loop over forcing records and their passes.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "hotstart/hotstart.h"
#include "steering/steer_def.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "waves/wave_column.h"
#include "waves/wave_inline.h"
#include "waves/wavemodel.h"

namespace tqr {

// Runs the wave model in two phases: a start-up that opens the input files and reads options and
// grid, then a loop that takes one forcing record after another. A record is computed in one pass,
// or in two when iview is above 0, the second on the grid turned by a half turn. The phases and
// the stage functions share g_wm, so start-up must come before the loop, and a start-up that
// leaves input_ended set makes the loop return at once. A coupled run leaves the loop after one
// record and continues from the kept state on its next call.
WAVEMODEL_DEF g_wm;
WAVE_STAGE_CALLS g_wm_calls;

// Replaces the whole state by fresh objects, so nothing of an earlier run carries over. It must
// run before wave_startup, because it would wipe whatever that has read.
void WAVEMODEL_DEFAULT() {
  g_wm = WAVEMODEL_DEF{};
  g_wm_calls = WAVE_STAGE_CALLS{};
  wave_blocking_reset();
}

std::string ff_line(const std::string& text) { return " " + text; }

// The console gets the line without trailing blanks, the diagnostic file gets it unchanged and
// only in a coupled run.
void wave_copied_line(const std::string& line) {
  std::cout << rtrim(line) << '\n';
  std::cout.flush();
  if (g_run.couplingmode == 3) diag_file().write_line(line);
}

void wave_read_error(const TextInFile& f, const std::string& what) {
  DIAG_PRINT_ERROR("Error reading file: " + f.name(),
                   "  Line " + fmt::I0(f.line_number()) + ": " + what);
}

// A nonzero isolv forces one thread whatever was asked for. A cap below 2 leaves the request as it
// is, and a negative request passes through, after which the record loop leaves the thread count
// alone.
int wave_thread_rule(int iproc, int isolv, int wmni, int maxthreads) {
  if (iproc == 0) iproc = 1;
  if (isolv != 0) iproc = 1;
  // Integer division: 1500 columns give 5, so with 16 threads available a request of 8 becomes 5.
  const int cap = std::min(maxthreads, wmni / 300);
  if (iproc >= 2 && cap >= 2) iproc = std::min(iproc, cap);
  return iproc;
}

namespace {

// A coupled run gets only the starred title, three lines; a wave-only run gets nine, with the
// contact lines and a blank line at both ends.
void banner() {
  const bool coupled = g_run.couplingmode == 3;
  const std::string stars(46, '*');
  std::vector<std::string> lines;
  if (!coupled) lines.push_back(" ");
  lines.push_back(stars);
  lines.push_back("TQR-Wave V-3.4 Inline, last update Jan 2025");
  lines.push_back(stars);
  if (!coupled) {
    lines.push_back("Questions about this wave model go to");
    lines.push_back("  the Coastal Process Modelling Group,");
    lines.push_back("  Nearshore Processes Programme");
    lines.push_back(stars);
    lines.push_back(" ");
  }
  diag_message_lines(lines);
}

void open_required(TextInFile& f, const std::string& name) {
  // The open is tried only on an existing file; a missing file and a failed open both end in the
  // message below.
  if (file_exists(name) && f.open(name)) return;
  // Names come from the simulation file: one without a name part was left blank there.
  const std::string n = rtrim(name);
  std::vector<std::string> lines = {"Could not find file: " + n};
  if (n.empty() || n.back() == '/' || n.back() == '\\') lines.push_back("  The simulation file gives no name for it");
  lines.push_back("  Wave simulation file: " + rtrim(g_wm.simfile));
  diag_error_lines(lines);
}

// A coupled flow model that reads the wave breaking dissipation (its settings that do are listed
// by the coupling before the start-up) has the wave model compute it, whatever the breaking
// output of the options file; the start-up says so.
void coupled_dissipation() {
  WAVEMODEL_DEF& w = g_wm;
  // Cleared first so that the early return below leaves it off. With ibk at 2 or more the options
  // file already asks for the dissipation.
  w.wmdissneed = false;
  const std::vector<std::string>& why = g_steer.dissusers;
  if (g_run.couplingmode != 3 || w.ibk >= 2 || why.empty()) return;
  w.wmdissneed = true;
  std::string users = why.front();
  // Commas between the names and "and" before the last: three users a, b, c give "a, b and c".
  for (size_t k = 1; k < why.size(); ++k) users += (k + 1 < why.size() ? ", " : " and ") + why[k];
  std::vector<std::string> lines = {"The wave model computes the breaking dissipation for the flow model",
                                    "  Used by " + users + " in " + rtrim(g_run.ctlfile),
                                    "  Not asked for by the wave options file " + rtrim(w.files.opts) +
                                        " (WV_BREAKING_OUTPUT " + (w.ibk == 1 ? "BREAKING_INDICES" : "OFF") + ")"};
  diag_message_lines(lines);
}

void pass_resets() {
  WAVEMODEL_DEF& w = g_wm;
  for (Array2<float>* a : {&w.wmsxx, &w.wmsxy, &w.wmsyy, &w.wmdsxxdx, &w.wmdsxydx, &w.wmdsxydy, &w.wmdsyydy,
                           &w.wmkcell, &w.wmdiss, &w.wmmud, &w.wmspec})
    a->fill(0.0f);
  w.wmbrkidx.fill(0);
  for (Array1<float>* a : {&w.wmstrw1, &w.wmspec1d, &w.wmwsprd}) a->fill(0.0f);
  w.wmcode.fill(1);
  w.wmcolw1.fill(1.0f);
  w.wmroww1.fill(1.0f);
  w.wmdcolmin.fill(999.0f);
  w.iprpw = w.iprp;
  w.wmruimin = 10000;
  w.jstart = 1;
  w.ifast = 0;
  if (w.ipass == 0) {
    for (Array2<float>* a : {&w.wmhgtref, &w.wmdirref, &w.wmhgtp1, &w.wmperp1}) a->fill(0.0f);
    for (Array2<float>* a : {&w.wmperref, &w.wmdirp1}) a->fill(1.0f);
  }
  // Pass 2 skips this block, so it still finds the first pass's results. RSTRESS_INLINE depends on
  // that: in pass 2 it adds the forcing left in wmfx and wmfy to its own.
  if (w.ipass == 0 || w.ipass == 1)
    for (Array2<float>* a : {&w.wmuw, &w.wmvw, &w.wmwndx, &w.wmwndy, &w.wmhgtswell, &w.wmhgtsea,
                             &w.wmperswell, &w.wmpersea, &w.wmdirswell, &w.wmdirsea, &w.wmfx, &w.wmfy,
                             &w.wmfluxx, &w.wmfluxy})
      a->fill(0.0f);
}

void itms_line() {
  const WAVEMODEL_DEF& w = g_wm;
  const std::string l = ff_line("inside time loop, itms = " + fmt::list_int(w.itms));
  std::cout << " \n" << l << "\n \n";
  std::cout.flush();
  if (g_run.couplingmode == 3) diag_file().write_line(l);
}

void zero_results() {
  WAVEMODEL_DEF& w = g_wm;
  for (Array2<float>* a : {&w.wmhs, &w.wmper, &w.wmdir}) a->fill(0.0f);
}

// Turns a pair of result fields by a half turn over the computed counts.
void half_turn(Array2<float>& a, Array2<float>& b) {
  WAVEMODEL_DEF& w = g_wm;
  const int ni = w.wmnic, nj = w.wmnjc;
  // Both fields are copied to scratch first, since turning in place would overwrite values still
  // to be read. With 4 by 3 cells, (1,1) takes the value of (4,3). The earlier content of
  // wmswell1s and wmsea1s is lost.
  std::copy(a.begin(), a.end(), w.wmswell1s.begin());
  std::copy(b.begin(), b.end(), w.wmsea1s.begin());
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      a(i, j) = w.wmswell1s(ni + 1 - i, nj + 1 - j);
      b(i, j) = w.wmsea1s(ni + 1 - i, nj + 1 - j);
    }
}

// One pass of a record. False when the input has ended.
bool run_pass() {
  WAVEMODEL_DEF& w = g_wm;
  // The record loop sets ipass to 0 before the first call, so it stays 0 for a half-plane record
  // and counts 1, then 2, for a full-plane one.
  if (w.iview > 0) ++w.ipass;
  if (w.ipass == 1) {
    // An imod of 1 or 3 left by the record before means that the two counts are exchanged;
    // swapping them back starts the new record from the unturned grid.
    if (w.imod == 1 || w.imod == 3) std::swap(w.wmni, w.wmnj);
    w.imod = 0;
  }
  w.isweep = 0;
  w.nspecw = std::max(1, w.ipass == 2 ? w.nspec2 : w.nspec1);
  pass_resets();
  itms_line();
  w.wmnfw = w.wmnf;
  w.wmndw = w.wmnd;
  for (int i = 1; i <= w.wmnf; ++i) w.wmfreq(i) = w.wmfreq0(i);

  if (w.ipass == 2) {
    // The direction comes in radians from the first pass and is turned by a half turn in degrees:
    // -30 becomes 330, then 150, while 10 becomes -170.
    w.wmwdir = w.wmwdir / w.wmrad;
    if (w.wmwdir < 0.0f) w.wmwdir += 360.0f;
    w.wmwdir -= 180.0f;
    if (w.ispec2 == 1) {
      if (!wave_read_second_spectrum()) return false;
    } else {
      w.wmhin = 0.0f;
    }
    if (w.ispec2 != 1 && std::fabs(w.wmwdir) >= 120.0f && w.iwindf == 0) {
      // Second pass from behind: nothing to propagate.
      zero_results();
      // This branch returns before the record stages run, so depths and cell sizes of the turned
      // grid are filled here, read from the far end: with 5 by 3 cells, (1,1) takes the depth of
      // (5,3).
      w.imod = 2;
      for (int j = 1; j <= w.wmnj; ++j)
        for (int i = 1; i <= w.wmni; ++i)
          w.wmdtot(i, j) = w.wmbathy(w.wmni + 1 - i, w.wmnj + 1 - j) + w.wmwlev;
      for (int i = 1; i <= w.wmni; ++i) w.wmdxw(i) = w.wmdx(w.wmni + 1 - i);
      for (int j = 1; j <= w.wmnj; ++j) w.wmdyw(j) = w.wmdy(w.wmnj + 1 - j);
      if (wave_diss_form(w) >= 2) DFDS_INLINE();
      OUTFILE_INLINE();
      return true;
    }
  } else {
    // Water level and spectrum are read in pass 0 or 1 only; the second pass belongs to the same
    // record and must not move the input on.
    wave_record_water_level();
    if (!wave_read_spectrum_record()) return false;
  }

  if (!wave_spectrum_bins()) return false;
  w.calm = false;
  if (!wave_orient_record()) {
    OUTFILE_INLINE();  // a calm record is not propagated
    return true;
  }
  wave_record_fields();
  wave_record_wind();
  wave_record_structures();
  wave_corner_depths();
  const int firstcol = wave_record_cells();
  wave_corner_currents();
  wave_energy_rules();

  // With no incident height, a second pass needs wind of at least 0.1 that blows less than 2.1
  // radians off the axis, about the 120 degrees tested above; otherwise the results are zero.
  if (w.ipass == 2 && w.wmhin < 0.001f &&
      (std::fabs(w.wmwdir) >= 2.1f || w.wmwspd < 0.1f)) {
    zero_results();
    if (wave_diss_form(w) >= 2) DFDS_INLINE();
    if (w.irs > 0) RSTRESS_INLINE();
    OUTFILE_INLINE();
    return true;
  }
  wave_slope_rule();
  wave_finish_record();

  // Taken only now, because orienting the record can exchange the counts.
  w.wmnic = w.wmni;
  w.wmnjc = w.wmnj;
  w.ifref = w.iark > 0 ? 1 : 0;
  w.ibref = w.iarkr > 0 ? 1 : 0;
  INITL_INLINE();
  int icol = firstcol;
  SETIN_INLINE(icol);
  // The dissipation comes before the forcing because the roller part of RSTRESS_INLINE reads
  // wmdiss; the output comes last, when both are ready.
  if (wave_diss_form(w) >= 2) DFDS_INLINE();
  if (w.irs > 0) RSTRESS_INLINE();
  OUTFILE_INLINE();
  return true;
}

}  // namespace

void wave_startup() {
  WAVEMODEL_DEF& w = g_wm;
  w.wmpi = static_cast<float>(M_PI);
  w.wmhpi = w.wmpi / 2.0f;
  w.wm2pi = 2.0f * w.wmpi;
  w.wmrad = w.wmpi / 180.0f;
  w.wmidate1 = 0;
  w.iidate = 0;

  banner();
  // The two parts are joined without a separator, so wavepath has to end with its own. The test
  // below looks at wavesimfile alone, as a folder would make the joined name non-empty.
  w.simfile = rtrim(g_run.wavepath) + g_run.wavesimfile;
  // Coupling turned on by a card, with no simulation file named anywhere.
  if (trim(g_run.wavesimfile).empty()) {
    std::vector<std::string> lines = {"Wave coupling is on but no wave simulation file (.sim) is given"};
    if (!g_steer.intervalplace.empty()) lines.push_back(g_steer.intervalplace + " turns the coupling on");
    lines.push_back("  Name the wave simulation file with WAVE_SIM_FILE or on the command line");
    diag_error_lines(lines);
  }
  RDLFILES_INLINE(w.simfile);
  open_required(w.optsin, w.files.opts);
  open_required(w.specin, w.files.spec);
  open_required(w.depin, w.files.dep);
  wave_probe_structure_file();
  wave_find_wind_file();
  wave_wind_counter();

  wave_option_defaults();
  wave_read_options();
  wave_std_dat_and_resets();
  // Has to follow the reading of the options, since it decides by ibk and names the options file
  // in its message.
  coupled_dissipation();
  wave_open_observation_files();

  wave_read_depth_header();
  wave_option_cell_lists();
  wave_check_output_cells();
  wave_open_nest_file();
  wave_read_depth_grid();
  wave_startup_water_level();
  wave_read_structures();
  wave_startup_field_files();

  wave_open_grid_files();
  wave_second_input();
  if (w.input_ended) return;
  // Settles conflicts between iprp and iview before any record is read. For iprp 2, an iview of 2
  // wins and iprp becomes 0, while an iview of 1 gives way and becomes 0.
  if (w.iprp == 1 && w.ispec2 == 0) w.iview = 0;
  if (w.iprp == 2 && w.iview == 2) {
    console_line("*** Conflict: iprp(=iview)= 2, reset to 0 ***");
    w.iprp = 0;
  } else if (w.iprp == 2 && w.iview == 1) {
    console_line("*** Given: iview=1 but iprp=2, reset to 0 ***");
    w.iview = 0;
  }

  wave_nested_input();
  wave_read_spectrum_header();
  wave_hot_start_skip();
  if (w.input_ended) return;
  wave_write_spectrum_headers();
  wave_nest_spectrum_files();
  wave_ship_file();
  wave_drop_wind_file();
  // Reached only by a complete start-up; the returns on ended input leave it unset.
  w.started = true;
}

void wave_record_loop() {
  WAVEMODEL_DEF& w = g_wm;
  const bool coupled = g_run.couplingmode == 3;
  // Kept so that each record begins with the breaking settings the loop was entered with, even if
  // the record before changed them.
  const int iwvbk0 = w.iwvbk;
  const float hbmax0 = w.wmhbmax;
  w.wmhbmax0 = hbmax0;
  if (w.input_ended) return;
  for (;;) {
    w.iwvbk = iwvbk0;
    w.wmhbmax = hbmax0;
    w.iproc = wave_thread_rule(w.iproc, w.isolv, w.wmni, omp_get_max_threads());
    if (w.iproc > 0) omp_set_num_threads(w.iproc);
    console_line("IPROC=" + fmt::list_int(w.iproc));
    // At irs 0 run_pass skips RSTRESS_INLINE and the flow would get no forcing. Raised before the
    // options report so that the report shows it.
    if (coupled && w.irs == 0) w.irs = 1;
    for (const std::string& l : wave_options_report()) diag_echo(l);
    if (coupled) {
      if (w.irs == 0) w.irs = 1;
      if (w.wmnrunup > 0) w.irs = 2;
    }
    ++w.itms;
    if (w.nestdat && w.itms == 2) {
      std::cout << " \n" << ff_line("inside time loop, itms = " + fmt::list_int(w.itms)) << "\n \n";
      std::cout.flush();
      if (w.isteer == 1) return;  // a steering run computes one record per program run
    }
    w.ipass = 0;
    for (;;) {
      if (!run_pass()) {
        if (w.ispec2 == 1) w.spec2in.close();
        return;
      }
      if (w.ipass != 1) break;
      if (w.iwet == -1 || w.iwet == -3) {
        // The swell and sea parts of the first pass are turned to match the half-turned grid of
        // the second pass, whose resets leave them in place.
        half_turn(w.wmhgtswell, w.wmhgtsea);
        half_turn(w.wmperswell, w.wmpersea);
        half_turn(w.wmdirswell, w.wmdirsea);
      }
    }
    if (w.ivoqa > 0) VOQAOUT_INLINE();
    // The flow model takes over after one record; g_wm stays as it is for the next steering cycle.
    if (coupled) return;
  }
}

void TQR_WAVE_INLINE() {
  // From the second steering cycle of a coupled run on, start-up is skipped so that the loop goes
  // on with the next record instead of reading the input from its beginning.
  if (!(g_run.couplingmode == 3 && g_steer.steercycle >= 2)) {
    WAVEMODEL_DEFAULT();
    wave_startup();
  }
  wave_record_loop();
}

}  // namespace tqr
