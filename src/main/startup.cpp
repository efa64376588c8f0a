#include "main/startup.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "derivatives/derivatives.h"
#include "explicit/explicit.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "hotstart/hotstart.h"
#include "interpolation/interpolation.h"
#include "main/driver.h"
#include "main/registry.h"
#include "utilities/team.h"
#include "boundaries/boundaries.h"
#include "modeldata/voqa.h"
#include "output/output.h"
#include "sediment/sediment.h"
#include "solvers/solvers.h"
#include "steering/wave_fields.h"
#include "structures/structures.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"
#include "utilities/stop.h"
#include "utilities/time_helpers.h"

namespace tqr {

namespace {

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

CardFile& open_card_file(const std::string& file) {
  CardFile& cf = card_unit(77);
  if (cf.is_open()) cf.close();
  if (!cf.open(file)) DIAG_PRINT_ERROR("Unable to open card file: " + rtrim(file));
  return cf;
}

// "name.ext" of a file name, for the lines that name the card files being read.
std::string name_and_ext(const std::string& file) {
  std::string folder, name, ext;
  FILEPARTS(file, folder, name, ext);
  return rtrim(name) + "." + rtrim(ext);
}

void remove_if_exists(const std::string& file) {
  if (!file_exists(file)) return;
  std::error_code ec;
  std::filesystem::remove(native_path(file), ec);
}

}  // namespace

void IGNR_CARDS(const std::string& card, bool& found) {
  static const std::array<const char*, 49> names = {
      "TQR_VERSION",
      "TQR-WAVE_SIM_FILE", "TQR_WAVE_SIM_FILE", "TQRWAVE_SIM_FILE", "WAVE_SIM_FILE",
      "STEERING_INTERVAL", "TQR-STEERING_INTERVAL",
      "WAVE_WATER_LEVEL", "FLOW-TO-WAVE_WATER_LEVEL", "FLOW_TO_WAVE_WATER_LEVEL",
      "FLOW-TO-WAVE_WATER_ELEVATION", "FLOW_TO_WAVE_WATER_ELEVATION",
      "WAVE_CURRENT_VELOCITY", "FLOW-TO-WAVE_CURRENT_VELOCITY", "FLOW_TO_WAVE_CURRENT_VELOCITY",
      "WAVE_BED_ELEVATION", "FLOW-TO-WAVE_BED_ELEVATION", "FLOW_TO_WAVE_BED_ELEVATION",
      "WAVE_WATER_DEPTH", "FLOW-TO-WAVE_WATER_DEPTH", "FLOW_TO_WAVE_WATER_DEPTH",
      "FLOW_TO_WAVE_DEPTH",
      "WAVE_EXTRAPOLATION_DISTANCE", "WAVE_TO_FLOW_EXTRAPOLATION_DISTANCE",
      "WAVE-TO-FLOW_EXTRAPOLATION_DISTANCE",
      "FLOW_EXTRAPOLATION_DISTANCE", "FLOW_TO_WAVE_EXTRAPOLATION_DISTANCE",
      "FLOW-TO-WAVE_EXTRAPOLATION_DISTANCE",
      "WAVE_RSTRESS_DATASET", "WAVE_HEIGHT_DATASET", "WAVE_PERIOD_DATASET",
      "WAVE_DIRECTION_DATASET", "WAVE_DISS_DATASET",
      "WAVE_BREAKING_SMOOTHING_ITERATIONS", "WAVE_BREAKING_SMOOTHING_ITER",
      "WAVE_BREAKING_SMOOTH_ITER",
      "WAVE_DISSIPATION_SMOOTHING_ITERATIONS", "WAVE_DISSIPATION_SMOOTHING_ITER",
      "WAVE_DISSIPATION_SMOOTH_ITER",
      "WAVE_STRESSES_SMOOTHING_ITERATIONS", "WAVE_STRESS_SMOOTHING_ITERATIONS",
      "WAVE_STRESSES_SMOOTHING_ITER", "WAVE_STRESSES_SMOOTH_ITER", "WAVE_STRESS_SMOOTH_ITER",
      "WAVE_PERIOD_SMOOTHING_ITERATIONS", "WAVE_PERIOD_SMOOTHING_ITER", "WAVE_PERIOD_SMOOTH_ITER",
      "TEMPORAL_WAVE_INTERPOLATION",
      "BOUND_ADVECTION_EXTRAP_COEFFICIENT",
  };
  found = std::any_of(names.begin(), names.end(),
                      [&](const char* n) { return padded_equal(card, n); });
}

void SOLUTION_SCHEME_OPTION() {
  GEO_DEFAULT();
  FLOW_DEFAULT();
  CardFile& cf = open_card_file(g_run.ctlfile);
  std::string name;
  while (cf.read_card_name(name)) {
    if (starts_with(name, "END_PARAMETERS")) break;
    if (name[0] == '!' || name[0] == '#') continue;  // "*" lines are offered like any other
    offer_card(scheme_card_chain(), name);
  }
  cf.close();
  // A telescoping grid is known from its file before the grid is read (for the card pass).
  if (file_exists(g_run.telfile)) g_geo.igridtype = 1;
}

void read_card_file(const std::string& file, const std::vector<CardReader>& chain) {
  CardFile& cf = open_card_file(file);
  std::string name;
  while (cf.read_card_name(name)) {
    if (starts_with(name, "END_PARAMETERS")) break;
    if (name[0] == '!' || name[0] == '#' || name[0] == '*') continue;
    if (rtrim(name).empty()) continue;  // a line without a readable name holds no card
    if (!offer_card(chain, name)) ADDUNKNOWNCARD2LIST(77);
  }
  cf.close();
}

namespace {

// First TQR_VERSION card of the card file (the first 11 characters decide).
void scan_card_version() {
  g_run.cardversion = 0.0f;
  CardFile& cf = open_card_file(g_run.ctlfile);
  std::string name;
  while (cf.read_card_name(name)) {
    if (!starts_with(name, "TQR_VERSION")) continue;
    cf.backspace();
    ListReader r(cf);
    std::string n;
    r.text(n, 37);
    float v = 0.0f;
    const bool read = r.real(v);
    // A version that is no number, or none a card file was ever written for, is refused.
    if (!read || !(v > 0.0f && v < 100.0f)) {
      const size_t at = cf.line_number();
      const std::string text = at >= 1 && at <= cf.lines().size() ? rtrim(cf.lines()[at - 1]) : "";
      DIAG_PRINT_ERROR("Invalid Card Specification: ", text,
                       read || r.failed() ? "  Invalid Card Value" : "  Missing Card Value",
                       "  The value must be a version number above 0 and below 100",
                       "  Line " + fmt::I0(static_cast<long long>(at)) + " of " + cf.name());
    }
    g_run.cardversion = v;
    break;
  }
  cf.close();
}

// What a polygonal mesh cannot run stops the start-up as soon as the card files are read, before
// the grid, the boundary strings or any data file is looked for: the explicit solver and the
// finite-difference gradients step along rows and columns, which an element does not have, and a
// cross-shore string solves its momentum along a row of cells. Scans the card file and the
// advanced card file it names, in the order of the card pass; `expl` when the pre-scan chose the
// explicit solver.
void refuse_on_mesh(bool expl) {
  std::string scheme, xshore, cbfd;  // the places of the cards
  std::string advanced = g_flow.advfile;
  // The file named after the card on its line, whole.
  auto named_file = [] {
    const std::string line = reread_card_line();
    ListReader r{std::string_view(line)};
    std::string n, w;
    r.text(n, 37);
    return r.text(w) ? rtrim(w) : std::string();
  };
  // Scans one file; false when it names a telescoping grid that exists (the run's grid then).
  auto scan = [&](const std::string& file, bool main) -> bool {
    CardFile& cf = open_card_file(file);
    std::string name;
    bool mesh = true;
    while (mesh && cf.read_card_name(name)) {
      if (starts_with(name, "END_PARAMETERS")) break;
      if (name[0] == '!' || name[0] == '#' || name[0] == '*') continue;
      const std::string c = rtrim(name);
      if (main && c == "SOLUTION_SCHEME" && upper(card_word()).substr(0, 3) == "EXP") {
        scheme = card_place(c);
      } else if (main && (c == "TELESCOPING" || c == "TELESCOPING_FILE")) {
        const std::string w = named_file();
        mesh = w.empty() || !file_exists(with_flowpath(w));
      } else if (main && c == "ADVANCED_FILE") {
        const std::string w = named_file();
        if (!w.empty()) advanced = with_flowpath(w);
      } else if ((c == "CROSS_SHORE_CELLSTRING" || c == "CROSS-SHORE_CELLSTRING") && xshore.empty()) {
        xshore = card_place(c);
      } else if (c == "SPATIAL_DERIVATIVE_METHOD" || c == "SPATIAL_DERIVATIVE_SCHEME" || c == "SPATIAL_DERIVATIVE" ||
                 c == "SPATIAL_DERIVATIVES") {
        const std::string w = card_word();
        // The last method card decides, as in the card pass.
        cbfd = w == "CBFD" || w == "CELL-BASED_FINITE-DIFFERENCE" ? card_place(c) : std::string();
      }
    }
    cf.close();
    return mesh;
  };
  if (!scan(g_run.ctlfile, true)) return;
  if (file_exists(advanced)) scan(advanced, false);
  if (expl && !scheme.empty())
    DIAG_PRINT_ERROR("Unsupported Input Grid Type: " + rtrim(g_run.gridfile),
                     "  The explicit solver (card SOLUTION_SCHEME EXPLICIT) cannot run on a polygonal mesh (.2dm)",
                     scheme, "  A mesh runs with the implicit solver");
  if (!xshore.empty())
    DIAG_PRINT_ERROR("A polygonal mesh cannot carry cross-shore boundary strings", "  Card:" + xshore.substr(1),
                     "  These strings solve their momentum along a row of Cartesian or telescoping cells");
  if (!cbfd.empty())
    DIAG_PRINT_ERROR("Cannot use CBFD scheme for Telescoping or Unstructured Grids",
                     "  The grid is a mesh of triangles and quadrilaterals", cbfd,
                     "  On a mesh give CBGG, CBGGCR or CBWLSFS");
}

void startup_checks() {
  if (g_sed.sedtrans) {
    float thickmin = FLT_MAX;
    for (const BED_LAYER& b : g_sed.bedlay) thickmin = std::min(thickmin, b.thickconst);
    if (thickmin != -999.0f && !(g_sed.dmconst < thickmin))
      DIAG_PRINT_ERROR("Beginning mixing layer thickness must be smaller than other bed layers");
  }
  // A Cartesian grid file may give the origin itself (checked once it is read), and a mesh's
  // nodes are world positions: the cards are needed for the other grids.
  const std::string gridext = lower(FILEEXT(g_run.gridfile));
  const bool gridorigin = !file_exists(g_run.telfile) && (starts_with(gridext, "cart") || starts_with(gridext, "2dm"));
  if (g_geo.ngridorigin < 2 && !gridorigin)
    DIAG_PRINT_ERROR("Missing GRID_ORIGIN_X and/or GRID_ORIGIN_Y card in " + rtrim(g_run.ctlfile),
                     "  The grid file " + rtrim(file_exists(g_run.telfile) ? g_run.telfile : g_run.gridfile) +
                         " gives no origin");
  if (g_run.dun2martrans && !g_run.waveon)
    DIAG_PRINT_ERROR("The DUN2MAR Transport option requires both Waves and Flow to be active");
  // A negative duration gives no time step at all: the run would end at once "successfully".
  if (g_time.durhrs < 0.0f || g_time.simdur < 0.0f)
    DIAG_PRINT_ERROR("Invalid simulation duration: " + fmt::F0(g_time.durhrs, 3) + " hrs",
                     "  SIMULATION_DURATION must not be negative");
  // Without a duration (a missing or mistyped card) the run would end at once "successfully".
  if (!(g_time.simdur > 0.0f))
    DIAG_PRINT_ERROR("Missing or zero simulation duration: the card SIMULATION_DURATION is needed",
                     "  in " + rtrim(g_run.ctlfile));
}

// The listings and warning files that modules write under fixed names during a run: one that is
// also an input of the run stops the start-up before anything is written, naming both.
void check_fixed_names_against_inputs() {
  std::vector<std::pair<std::string, std::string>> outs;
  if (g_sed.sedtrans) {
    outs.push_back({"hb_warning.txt", "hard-bottom warning file"});
    outs.push_back({"fraction_warning.txt", "bed-fraction warning file"});
    outs.push_back({rtrim(g_sed.morfacfile), "morphologic acceleration ramp file"});
  }
  if (g_bnd.nparsim > 0) outs.push_back({"interp_warning.txt", "nesting interpolation warning file"});
  if (g_out.writeasciiinput) {
    const std::string base = rtrim(g_run.flowpath) + rtrim(g_run.casename);
    outs.push_back({base + "_geo.txt", "grid listing"});
    outs.push_back({base + "_node2cell.txt", "grid listing"});
  }
  for (const auto& [file, what] : outs) refuse_input_overwrite(file, what);
}

// A cold start that writes hot-start files first removes those of an earlier run.
void delete_stale_hotstart_files() {
  if (!g_hot.coldstart || !g_hot.hotout) return;
  if (g_hot.hotsingle) remove_if_exists(g_hot.hotsinglefile);
  if (g_hot.hotrecur) {
    remove_if_exists(g_hot.hotrecurfile);
    remove_if_exists(rtrim(g_hot.hotrecurbase) + "_2.h5");
  }
}

void read_grid(bool expl) {
  console_line("Reading Grid");
  // The grid's kind is decided here, once, by the file that gives the grid.
  if (file_exists(g_run.telfile)) {
    g_geo.igridtype = 1;
    READ_TEL();
  } else if (file_exists(g_run.gridfile)) {
    g_geo.igridtype = 0;
    const std::string ext = lower(FILEEXT(g_run.gridfile));
    if (starts_with(ext, "h5")) {
      READ_GRID_VOQA();
    } else if (starts_with(ext, "cart")) {
      READ_GRID_CART(g_flow.kwbversion);
      // The origin comes from the grid file, or from the card file where the grid file gives none.
      if (g_geo.ngridorigin < 2 && !g_geo.gridfileorigin)
        DIAG_PRINT_ERROR("Missing grid origin: the grid file " + rtrim(g_run.gridfile) +
                             " gives no GRID_ORIGIN_X and GRID_ORIGIN_Y",
                         "  nor does the card file " + rtrim(g_run.ctlfile),
                         "  Give both in the grid file or in the card file");
    } else if (starts_with(ext, "2dm")) {
      // The explicit solver steps Cartesian and telescoping grids only.
      if (expl)
        DIAG_PRINT_ERROR("Unsupported Input Grid Type: " + rtrim(g_run.gridfile),
                         "  The explicit solver (card SOLUTION_SCHEME EXPLICIT) cannot run on a polygonal mesh (.2dm)",
                         "  A mesh runs with the implicit solver");
      READ_2DM(g_out.geooutsw);
      CHECK_2DM_DOMAIN();
    } else if (starts_with(ext, "tel")) {
      DIAG_PRINT_ERROR("Unsupported Input Grid Type: " + rtrim(g_run.gridfile),
                       "  A telescoping grid (.tel) is read from the TELESCOPING_FILE card, not GRID_FILE");
    } else {
      DIAG_PRINT_ERROR("Unsupported Input Grid Type: " + rtrim(g_run.gridfile),
                       "  The grid file must be a telescoping (.tel), model-data (.h5), "
                       "Cartesian (.cart) or polygonal mesh (.2dm) file");
    }
  } else {
    // The paths that were tried.
    std::vector<std::string> lines = {"Grid file not found"};
    if (!rtrim(g_run.gridfile).empty()) lines.push_back("  Grid file tried: " + rtrim(g_run.gridfile));
    if (!rtrim(g_run.telfile).empty())
      lines.push_back("  Telescoping file tried: " + rtrim(g_run.telfile));
    lines.push_back("  The grid is named by the card GRID_FILE (or TELESCOPING_FILE for a .tel grid)");
    diag_error_lines(lines);
  }
  // A grid without a water cell has nothing to compute: the run would end "successfully".
  if (g_geo.ncells < 1)
    DIAG_PRINT_ERROR("The grid has no active water cell",
                     "  Grid file: " + rtrim(cells_subdivided(g_geo) ? g_run.telfile : g_run.gridfile));
}

}  // namespace

namespace {

// The step state a hot start carries; then a continuation changes the earlier run's outputs, no
// start-up check being left (the explicit solver's set-up has its own and changes them after).
void finish_start_up(bool expl) {
  HOT_RESTORE_STEP_STATE();
  HOT_RESTORE_STRUCTURES();
  HOT_SED_RESTART();
  if (!expl) OUT_CONTINUE_COMMIT();
}

// The start-up of both flow drivers. The explicit one also offers every card to the balance-check
// reader, names the card files it reads, lists the cards nobody took as advanced cards, initialises
// no matrix solver, does not extend the run for a hot start and reports the thread count. Its own
// set-up takes the level of the initial condition from here.
void start_up(bool expl) {
  FLOW_DEF& f = g_flow;
  TIME_DEF& t = g_time;

  scan_card_version();
  // A mesh as the grid reader will take it: a .2dm grid file and no telescoping grid.
  const bool mesh = starts_with(lower(FILEEXT(g_run.gridfile)), "2dm") && !file_exists(g_run.telfile);

  console_line("Setting Module Defaults");
  {
    // The pre-scan's scheme outlives the defaults: every card of the pass is read knowing it,
    // wherever SOLUTION_SCHEME stands in the file.
    const int nfsch = f.nfsch;
    const bool flowexp = f.flowexp, flowimp = f.flowimp;
    run_stage(defaults_stage());
    f.nfsch = nfsch;
    f.flowexp = flowexp;
    f.flowimp = flowimp;
  }
  // The end summary's clocks run from here until the simulation's start sets them again: a run
  // that stops before its first step reports what it took, not the time since day 0.
  t.cpustart = TIME_CPU();
  t.clockstart = t.clocklast = TIME_JUL();
  if (expl) EXP_DEFAULT();

  g_geo.ngridorigin = 0;
  g_run.advused = false;
  // A mesh named by the pre-scan: its refusals come before any card reader looks for a file.
  if (mesh) refuse_on_mesh(expl);
  const std::vector<CardReader>& chain = expl ? explicit_card_chain() : card_chain();
  if (expl) console_line("Reading TQR-Flow Card File: " + name_and_ext(g_run.ctlfile));
  read_card_file(g_run.ctlfile, chain);
  if (file_exists(f.advfile)) {
    g_run.advused = true;
    if (expl) console_line("Reading TQR-Flow Advanced Card File: " + name_and_ext(f.advfile));
    read_card_file(f.advfile, chain);
  }

  ASSIGN_PROJ_NAMES(g_geo.projfl);

  if (g_run.nunknown() > 0) {
    DIAG_PRINT_WARNING(expl ? "Advanced cards found:" : "Unknown cards found:");
    for (const UNKNOWN_CARD& c : g_run.unknowncards) DIAG_PRINT_MESSAGE("  " + rtrim(c.name));
  }

  if (!g_solv.pressure_amg_unknown.empty())
    DIAG_PRINT_WARNING("Unknown value of the environment variable TQR2D_PRESSURE_AMG: " + g_solv.pressure_amg_unknown,
                       "  Accepted values: own, hypre (either case)",
                       "  The pressure correction's multigrid is chosen by the grid's size");

  startup_checks();
  HOT_CHECK_OUTPUT_NAMES();
  check_fixed_names_against_inputs();
  delete_stale_hotstart_files();
  read_grid(expl);

  console_line("Initializing Modules");
  HOT_PEEK_START_TIME();
  // A continuation that ends at or before its hot-start time runs no step: it stops before any
  // module sets up its outputs, so every file of the earlier run stays as it was. A time no run
  // can hold (not finite, or beyond what the clock steps) is left to the full read, which stops
  // naming the file.
  if (!g_hot.coldstart && g_hot.peektime >= 0.0f && std::isfinite(g_hot.peektime) && g_hot.peektime <= 1.0e6f) {
    const float start = g_hot.peektime;
    const float duration = t.simdur + (g_hot.extendrun && !expl ? start * 3600.0f : 0.0f);
    if (!run_time_left(3600.0 * static_cast<double>(start), duration)) {
      DIAG_PRINT_WARNING("The run ends at or before its hot-start time of " + trim(fmt::F(start, 12, 3)) + " hours",
                         "  No time step is run and no output is written");
      SIM_END_PRINT(false);
      stop_program(0);
    }
  }
  run_stage(expl ? explicit_init_stage() : init_stage());

  run_stage(summary_stage());
  console_line("");
  console_line(std::string(58, '*'));
  console_line("");

  if (!g_hot.coldstart) {
    HOT_READ();
    // hotstarttime is -1 when the outputs start afresh at time 0.
    const float start = std::max(g_hot.hotstarttime, 0.0f);
    if (g_hot.extendrun && !expl) {
      t.simdur += start * 3600.0f;
      DIAG_PRINT_MESSAGE("Hot Start: Total Simulation time extended by " + fmt::F0(start, 3) + " hours");
    }
    t.timesec = start * 3600.0f;
    if (!run_time_left(3600.0 * static_cast<double>(start), t.simdur))
      DIAG_PRINT_WARNING("The run ends at or before its hot-start time of " + trim(fmt::F(start, 12, 3)) + " hours",
                         "  No time step is run and no output is written");
  }

  WAVE_INIT();
  if (f.nthreads > 0) omp_set_num_threads(f.nthreads);
  if (expl) console_line("NTHR = " + fmt::I0(f.nthreads));
  // Below some tens of thousands of cells a step's loops are too short for a team to share:
  // the threads' meeting points cost as much as the work they split.
  if (omp_get_max_threads() > 1 && g_geo.ncells < kThreadsPayCells)
    console_line("Threads: " + fmt::I0(omp_get_max_threads()) + " asked for a grid of " + fmt::I0(g_geo.ncells) +
                 " cells; below about " + fmt::I0(kThreadsPayCells) +
                 " cells more threads do not make a step faster (NUM_THREADS 1 uses one processor)");
  if (!g_hot.coldstart) HOT_INIT(FLOW_UPDATE);

  // Levels a modeller gave (not a continued run's) know the grid's beds, not the culverts' pits.
  if (g_hot.coldstart || !g_hot.icwet) STRUCT_START_LEVELS();

  // First wet state; a model that is dry everywhere runs with ponding.
  // The trial pass without ponding closes the faces of every cell it dries: fluxes that came
  // with the initial condition are put back before the pass that counts.
  const int ncells = g_geo.ncells;
  const bool keepflux = !g_hot.coldstart && g_hot.icflux;
  if (keepflux) f.flux1 = f.flux;
  FLOW_WETDRY(0);
  int ndry = 0;
  for (int i = 1; i <= ncells; ++i)
    if (f.iwet(i) == 0) ++ndry;
  if (ndry == ncells) {
    f.ponding = true;
    if (keepflux) f.flux = f.flux1;
    FLOW_WETDRY(0);
  }

  // The wet-cell gradient operator follows the first wet state before the flags become the
  // previous step's.
  DER_REBUILD_WET(g_flow.iwet);
  f.iwet1 = f.iwet;
  HOT_PREVIOUS_WET();
  for (long i = 1; i <= f.iwet.size(); ++i)
    f.eta(i) = f.iwet(i) == 1 ? f.p(i) / f.grav : -999.0f;

  if (f.volbalance) {
    f.hvolbal0.resize(f.h.size());
    for (long i = 1; i <= f.h.size(); ++i) f.hvolbal0(i) = std::max(f.h(i), f.hmin);
  }

  DER_GRAD_EVAL(g_der.goa, 0, g_geo.zb, g_geo.dzbx, g_geo.dzby);
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, g_geo.zb, 0, g_geo.zbk, g_geo.dzbx, g_geo.dzby);

  FLOW_GRAD_INTERP();
  if (g_hot.coldstart || !g_hot.icflux) FLOW_CONVFLUX();
  // The previous level of the fluxes is the start level (a repeated first step restores it).
  if (f.flux1.extent(1) == f.flux.extent(1) && f.flux1.extent(2) == f.flux.extent(2)) f.flux1 = f.flux;
  FRIC_EVAL();
  FLOW_EDDYVIS();
  finish_start_up(expl);
}

}  // namespace

void PRESTART() { start_up(false); }

void PRESTART_EXP_SHARED() { start_up(true); }

}  // namespace tqr
