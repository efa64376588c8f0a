// Output set-up: reference time, file names, fitting the groups and switches to the simulated
// processes, schedules, clearing old output files, ASCII folder and cell areas.
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "dredge/dredge.h"
#include "explicit/explicit_sed.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "hotstart/hotstart.h"
#include "io/ascii_solutions.h"
#include "io/voqa_datasets.h"
#include "meteorological/met.h"
#include "modeldata/voqa_calls.h"
#include "output/dataset_writers.h"
#include "output/output.h"
#include "roller/roller.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "statistics/statistics.h"
#include "steering/wave_fields.h"
#include "temperature/temperature.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

const char* const kGroupNames[noutgroups] = {"WSE",     "VEL",     "EDDY",    "SED",  "MORPH",
                                             "SALT",    "WAVE",    "MET",     "TRANS", "BEDCOMP",
                                             "SEDFRAC", "WAVEADV", "FRIC",    "TEMPERATURE"};
const char* const kSuffixes[noutgroups] = {"_wse.h5",   "_vel.h5",     "_visc.h5",    "_sed.h5",
                                           "_morph.h5", "_salt.h5",    "_wave.h5",    "_met.h5",
                                           "_trans.h5", "_bedcomp.h5", "_sedfrac.h5", "_wave.h5",
                                           "_fric.h5",  "_temp.h5"};

}  // namespace

std::string output_folder() {
  return rtrim(g_out.outpathplace.empty() ? g_run.flowpath : g_out.outpath);
}

std::string ascii_prefix() {
  return output_folder() + "ASCII_Solutions/" + rtrim(g_run.casename);
}

void delete_output_file(const std::string& file) {
  const std::string name = rtrim(file);
  if (name.empty() || !file_exists(name)) return;
  std::error_code ec;
  std::filesystem::remove(native_path(name), ec);
  if (ec) DIAG_PRINT_ERROR("Could not delete output file- " + name);
}

namespace {

// A legacy formulation chosen for an explicit run (the explicit start-up confirms it later):
// WATANABE, LUND_VANT/EXNER and A-D (codes 1 to 3) or the cohesive one (5).
bool explicit_legacy_formulation() {
  const int f = g_expsed.isedform;
  return g_flow.nfsch > 0 && ((f >= 1 && f <= 3) || f == 5);
}

}  // namespace

// Only the Cartesian explicit driver steps the legacy family (the telescoping one warns it off).
bool legacy_sed_only_run() {
  return !g_sed.sedtrans && explicit_legacy_formulation() && cells_in_columns_and_rows(g_geo);
}

bool sed_transport_field() { return !(legacy_sed_only_run() && g_expsed.isedform == 5); }

namespace {

void fit_groups_to_processes() {
  OUT_DEF& o = g_out;
  Array1<OUTPUT_TIME_LIST>& gl = o.outlist;
  const bool sedtrans = g_sed.sedtrans, saltrans = g_sal.saltrans, heattrans = g_heat.heattrans;
  const bool legacy = legacy_sed_only_run();
  if (!g_flow.predcorr) o.preddepout = o.predwseout = o.predvelout = false;
  // The legacy formulations compute no capacity; A-D has a concentration and a suspended
  // fraction, the cohesive one a concentration. Fitted here (as the explicit start-up does) so
  // that the summary names the datasets the run writes.
  if (explicit_legacy_formulation()) {
    const int f = g_expsed.isedform;
    o.concout[2] = false;
    if (f != 3) o.concout[3] = false;
    if (f != 3 && f != 5) o.concout[1] = false;
  }
  if (legacy) {
    // The bed at the start, for the morphology change.
    GEO_DEF& g = g_geo;
    if (g.zb0.size() != g.zb.size()) g.zb0 = g.zb;
    gl(kBEDCOMP).listno = gl(kSEDFRAC).listno = 0;
    o.concfracout = o.adapttotout = false;
  } else if (!sedtrans) {
    gl(kSED).listno = 0;
    if (!g_geo.bathyupdate) gl(kMORPH).listno = 0;
    gl(kBEDCOMP).listno = gl(kSEDFRAC).listno = 0;
    o.morphout = false;
  } else if (g_sed.singlesize) {
    gl(kBEDCOMP).listno = gl(kSEDFRAC).listno = 0;
  } else if (gl(kBEDCOMP).listno == 0) {
    gl(kBEDCOMP).listno = gl(kMORPH).listno;
  }
  if (!saltrans) gl(kSALT).listno = 0;
  gl(kTEMPERATURE).listno = heattrans ? 1 : 0;
  if (!sedtrans && !legacy && !saltrans && !heattrans) gl(kTRANS).listno = 0;
  if (g_run.couplingmode <= 2 && !g_wave.wavesconst) {
    gl(kWAVE).listno = gl(kWAVEADV).listno = 0;
    o.wavedetout = o.wavedissout = o.waveradout = o.wavefracbrkout = o.wavedisscoefout = false;
    o.waveorbout = o.wavelenout = o.wavevelout = o.wavevelmagout = false;
    o.rolenergyout = o.rolstressout = false;
  } else {
    if (o.wavedetout)
      o.wavedissout = o.wavebrkout = o.waveradout = o.wavefracbrkout = o.waveorbout = o.wavelenout =
          o.rolenergyout = o.rolstressout = true;
    if (!g_rol.rolflag) o.rolenergyout = o.rolstressout = o.roldissout = false;
    if (!g_flow.wavemassflux) o.wavevelout = o.wavevelmagout = false;
  }
  if (!g_met.windcurveon && !g_met.metstawind && !g_met.windfieldon) {
    // A run with pressure but no wind writes the pressure datasets alone.
    if (!g_met.presfieldon && !g_met.prescurveon) gl(kMET).listno = 0;
    o.windmagout = o.windstressout = o.windstressmagout = false;
  }
  if (!g_met.presfieldon && !g_met.prescurveon) o.atmpresout = o.atmpresgradout = false;
  if (g_flow.nfsch > 0) {
    o.presresout = o.velresout = false;
  } else if (g_diag.debugmode) {
    o.presresout = o.velresout = true;
  }
}

// Model-data output files are checked before any is removed: a name that leads to one of the
// run's inputs (other than the solution file a continuation appends to), or that carries the
// extension of another kind of file (a text dataset, a grid, a card file), would destroy that
// file at start-up or fail at the first output time.
void check_output_names() {
  const OUT_DEF& o = g_out;
  static const char* const kOtherKinds[] = {"dat", "sup", "txt", "xy",  "xys", "cart", "tel", "tqcards",
                                            "2dm", "bid", "csv", "his", "sim", "bc",   "grd"};
  const auto inputs = run_input_files();
  for (int g = 1; g <= noutgroups; ++g) {
    const OUTPUT_TIME_LIST& grp = o.outlist(g);
    if (!(grp.on || (g == kWSE && o.wsemaxout) || (g == kMORPH && g_dredge.dredgeon)) || !o.voqaout) continue;
    const std::string file = rtrim(grp.file);
    const std::string ext = lower(rtrim(FILEEXT(file)));
    for (const char* k : kOtherKinds)
      if (ext == k) {
        std::vector<std::string> lines = {"Model-data output file named like another kind of file: " + file,
                                          "  Model-data output files are named *.h5"};
        if (!grp.fileplace.empty()) lines.push_back(grp.fileplace);
        diag_error_lines(lines);
      }
    // A name the file system cannot take (too long, a missing folder) stops here, naming the card.
    if (!file_exists(file)) {
      // A missing folder of the name is made, as the output folder is.
      std::error_code fe;
      const std::filesystem::path parent = std::filesystem::path(native_path(file)).parent_path();
      if (!parent.empty()) std::filesystem::create_directories(parent, fe);
      bool made = false;
      {
        std::ofstream probe(native_path(file), std::ios::app);
        made = static_cast<bool>(probe);
      }
      if (!made) {
        std::vector<std::string> lines = {"Cannot create the output file: " + file};
        if (!grp.fileplace.empty()) lines.push_back(grp.fileplace);
        else if (!o.outpathplace.empty()) lines.push_back(o.outpathplace);
        lines.push_back("  Check the folder and the length of the name");
        diag_error_lines(lines);
      }
      std::error_code ec;
      std::filesystem::remove(native_path(file), ec);
    }
    // A continuation appends to the solution file it started from (its initial condition read
    // from this run's own output group): that file is kept. Any other initial condition, a
    // hot-start file say, is an input like the rest.
    const bool continued = !outputs_start_afresh() && rtrim(g_hot.icpath) == rtrim(o.simlabel) + "/";
    for (const auto& [what, in] : inputs)
      if (same_file_name(file, in) && !(what == "initial condition file" && continued)) {
        std::vector<std::string> lines = {"Output file would overwrite an input file: " + file,
                                          "  It is the " + what + ": " + in};
        if (!grp.fileplace.empty()) lines.push_back(grp.fileplace);
        diag_error_lines(lines);
      }
  }
  // ASCII solution files: a continuation appends to those of the run it continues, its initial
  // condition among them; a run that starts them afresh would destroy an input.
  std::vector<std::string> ascii = ascii_output_files();
  if (o.asciiout && o.wsemaxout) ascii.push_back(ascii_prefix() + "_maxeta.dat");
  for (const std::string& file : ascii)
    for (const auto& [what, in] : inputs) {
      const bool ic = what.rfind("initial condition", 0) == 0;
      if (same_file_name(file, in) && !(ic && !outputs_start_afresh()))
        diag_error_lines({"Output file would overwrite an input file: " + file, "  It is the " + what + ": " + in,
                          "  ASCII solution files of this case are written to " + ascii_prefix() + "_*"});
    }
}

// The output folder: a relative OUTPUT_PATH is taken from the card file's folder. A folder that
// does not exist is made; a name that leads to a file, or a folder that cannot be made, stops the
// run naming the card line.
void settle_output_folder() {
  OUT_DEF& o = g_out;
  if (o.outpathplace.empty()) return;
  if (!is_absolute_path(o.outpath) && !rtrim(g_run.flowpath).empty() && o.outpath.rfind(rtrim(g_run.flowpath), 0) != 0)
    o.outpath = rtrim(g_run.flowpath) + o.outpath;
  std::string folder = o.outpath;
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  std::error_code ec;
  const auto st = std::filesystem::status(native_path(folder), ec);
  if (std::filesystem::exists(st) && !std::filesystem::is_directory(st))
    DIAG_PRINT_ERROR("OUTPUT_PATH names a file, not a folder: " + folder, o.outpathplace,
                     "  Give the folder the output files are written to");
  if (!std::filesystem::exists(st)) {
    std::filesystem::create_directories(native_path(folder), ec);
    if (ec || !std::filesystem::is_directory(native_path(folder), ec))
      DIAG_PRINT_ERROR("Could not make the output folder: " + folder, o.outpathplace,
                       ec ? "  " + ec.message() : std::string());
  }
}

// Whether a model-data file holds the dataset at `path`.
bool holds_dataset(const std::string& file, const std::string& path) {
  if (!file_exists(file)) return false;
  VqStatus st = 0;
  VqId f = -1;
  VQ_OPEN_FILE(native_path(file), true, f, st);
  if (st < 0) return false;
  VqId g = -1;
  VQ_OPEN_GROUP(f, path, g, st);
  const bool found = st >= 0;
  if (found) VQ_CLOSE_GROUP(g, st);
  VQ_CLOSE_FILE(f, st);
  return found;
}

// The files this run writes under fixed names: each is checked against the run's inputs before
// anything is written or removed.
void check_fixed_output_names() {
  const OUT_DEF& o = g_out;
  if (o.tecplotout) {
    refuse_input_overwrite(o.tecplotdat, "Tecplot snapshot file");
    refuse_input_overwrite(o.tecplothis, "Tecplot history file");
  }
  refuse_input_overwrite(o.diagh5file, "diagnostic output file");
  refuse_input_overwrite(g_stat.statfile, "statistics file");
  // Statistics as text files (without model-data output): <folder>/<case>_stat_<name>.txt.
  if (!o.voqaout)
    for (const auto& [what, in] : run_input_files()) {
      const std::filesystem::path p(native_path(in));
      if (same_file_name(p.parent_path().string(), STAT_TEXT_FOLDER()) && p.extension() == ".txt" &&
          p.filename().string().rfind(rtrim(g_run.casename) + "_stat_", 0) == 0)
        refuse_input_overwrite(in, "statistics file");
    }
  // The weight caches of a coupled run.
  if (g_run.couplingmode == 3) {
    refuse_input_overwrite(rtrim(g_run.flowpath) + "Intpcoef_flwav.bin", "interpolation coefficient file");
    refuse_input_overwrite(rtrim(g_run.wavepath) + "Intpcoef_wavfl.bin", "interpolation coefficient file");
  }
}

}  // namespace

void refuse_input_overwrite(const std::string& file, const std::string& kind, bool ic_allowed,
                            const std::string& place) {
  if (rtrim(file).empty()) return;
  for (const auto& [what, in] : run_input_files()) {
    if (!same_file_name(file, in)) continue;
    if (ic_allowed && what.rfind("initial condition", 0) == 0) continue;
    std::vector<std::string> lines = {"Output file would overwrite an input file: " + rtrim(file),
                                      "  The " + kind + " of this run; it is the " + what + ": " + in};
    if (!place.empty()) lines.push_back(place);
    lines.push_back("  Rename that input or keep it in another folder");
    diag_error_lines(lines);
  }
}

void OUT_INIT() {
  OUT_DEF& o = g_out;
  Array1<OUTPUT_TIME_LIST>& gl = o.outlist;
  const auto& d = g_time.startdatetime;
  VqStatus st = 0;
  VQ_CALENDAR_TO_JULIAN(1, d[0], d[1], d[2], d[3], d[4], d[5], o.reftime, st);

  settle_output_folder();
  o.outbase = rtrim(o.outpath) + rtrim(g_run.casename);
  o.tecplothis = o.outbase + "_tecplot.his";
  o.tecplotdat = o.outbase + "_tecplot.dat";
  o.solfile = o.outbase + "_sol.h5";
  o.diagh5file = o.outbase + "_diag.h5";
  for (int g = 1; g <= noutgroups; ++g)
    if (gl(g).defaultfile) gl(g).file = o.outbase + kSuffixes[g - 1];
  if (g_run.cardversion < 3.8f || o.commonsol)
    for (int g = 1; g <= noutgroups; ++g) {
      // A file card of a group is overruled here: the run says so, naming the card.
      if (!gl(g).defaultfile && rtrim(gl(g).file) != rtrim(o.solfile))
        DIAG_PRINT_WARNING("Output file card has no effect: " + rtrim(gl(g).file) + " is not written",
                           gl(g).fileplace,
                           o.commonsol ? std::string("  USE_COMMON_SOLUTION_FILE is on")
                                       : std::string("  Without TQR_VERSION 3.8 or later every output group goes to one file"),
                           "  The group is written to " + o.solfile);
      gl(g).file = o.solfile;
    }
  for (int g = 1; g <= noutgroups; ++g) {
    gl(g).name = kGroupNames[g - 1];
    gl(g).on = false;
    gl(g).itime = 1;
  }

  fit_groups_to_processes();

  // Friction datasets without a list of their own follow the velocity group, file included.
  if ((o.bedshearout || o.normroughout || o.normapproughout) && gl(kFRIC).listno == 0)
    gl(kFRIC) = gl(kVEL);
  if (gl(kFRIC).listno > 0)
    o.roughout = o.ripproughout = o.megaroughout = o.duneroughout = o.grainroughout =
        o.transroughout = o.manningout = true;

  OUT_SCHEDULE_SETUP();
  for (int g = 1; g <= noutgroups; ++g) {
    if (!gl(g).on) continue;
    std::string folder, name, ext;
    FILEPARTS(gl(g).file, folder, name, ext);
    if (rtrim(folder).empty()) gl(g).file = output_folder() + rtrim(gl(g).file);
  }

  if (gl(kTRANS).listno > 0) {
    if (gl(kSED).listno == 0 && (g_sed.sedtrans || legacy_sed_only_run())) gl(kSED) = gl(kTRANS);
    if (gl(kSALT).listno == 0 && g_sal.saltrans) gl(kSALT) = gl(kTRANS);
  }

  // The explicit solver's water-level gradient is written when asked for; give it its extent.
  if (o.wsegradout && g_flow.nfsch > 0) {
    const long n = g_geo.ncellsD;
    if (g_flow.etagradx.size() != n) g_flow.etagradx.resize(n, 0.0f);
    if (g_flow.etagrady.size() != n) g_flow.etagrady.resize(n, 0.0f);
  }

  if (g_flow.wavemassflux) {
    if (!o.totvelout) o.totvelmagout = false;
  } else {
    o.totvelout = o.totvelmagout = o.wavevelout = o.wavevelmagout = false;
  }

  // Statistics go with the other outputs when OUTPUT_PATH names their folder.
  if (!o.outpathplace.empty()) g_stat.statfile = o.outbase + "_stat.h5";
  check_output_names();
  check_fixed_output_names();

  if (outputs_start_afresh()) {
    delete_output_file(o.solfile);
    for (int g = 1; g <= noutgroups; ++g)
      if (gl(g).on) delete_output_file(gl(g).file);
    // The maximum water level goes into the water-level group's file and the ASCII folder even
    // when the group is off: a new run starts both afresh.
    if (o.wsemaxout) {
      delete_output_file(gl(kWSE).file);
      delete_output_file(ascii_prefix() + "_maxeta.dat");
    }
    // Dredging writes the bed into the morphology group's file with the group off.
    if (g_dredge.dredgeon) delete_output_file(gl(kMORPH).file);
  }
  delete_output_file(o.diagh5file);

  const std::string asciiprefix = ascii_prefix();
  if (o.asciiout) {
    const std::string folder = output_folder() + "ASCII_Solutions";
    std::error_code ec;
    std::filesystem::create_directories(native_path(folder), ec);
    if (ec) DIAG_PRINT_ERROR("Failed to create subdirectory- " + folder);
    // A continuation keeps the super file of the run it continues (it may be the initial
    // condition, read later): the files it lists are appended to.
    if (outputs_start_afresh() || !file_exists(asciiprefix + "_sol.sup")) WRITE_SUP_FILE(asciiprefix);
    // The debug dump's files hold the cut steps of this run only.
    for (const std::string& file : debug_ascii_files()) delete_output_file(file);
    WRITE_XY_FILE(asciiprefix, rtrim(g_run.casename));
  }

  if (o.geooutsw[1]) {
    if (o.asciiout) WRITE_SCAL_DAT_FILE(asciiprefix, "area", "area", g_geo.areap);
    // The cell areas are written once, at the start of the run; a continuation finds them in
    // the solution file it continues.
    const std::string path = rtrim(o.simlabel) + "/Cell_Area";
    if (outputs_start_afresh() || !holds_dataset(o.solfile, path))
      WRITESCALH5(o.solfile, rtrim(o.simlabel) + "/", "Cell_Area", g_geo.areap, "m^2", g_time.timehrs, 1, DatasetLayout::grid);
  }

  INIT_CF_VAR_LIST();
}

}  // namespace tqr
